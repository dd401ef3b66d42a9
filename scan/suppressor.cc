/*
 * Implements the suppressor. Inline allows reach a worker's Input either all at once through
 * see_text, or through see_run, see_finding and end_run, which read markers only from the lines
 * around each finding. admit consults that index, then records and checks fingerprints. The
 * counters are relaxed atomics, and the recorded map is shared by the workers under
 * recorded_mutex_, which recorded_baseline also takes.
 */
#include "scan/suppressor.h"

namespace tolmark::scan {

// Only nonzero counts get a part, so baselined 0 and inline_allowed 3 give "; suppressed 3 by
// inline allows"; when the baseline has a part, it comes first.
std::string suppression_summary(const SuppressionCounts& counts) {
  std::vector<std::string> parts;
  if (counts.baselined > 0) parts.push_back(std::to_string(counts.baselined) + " by the baseline");
  if (counts.inline_allowed > 0) {
    parts.push_back(std::to_string(counts.inline_allowed) + " by inline allows");
  }
  std::string text;
  for (std::size_t i = 0; i < parts.size(); ++i)
    text += (i == 0 ? "; suppressed " : ", ") + parts[i];
  return text;
}

Suppressor::Suppressor(Settings settings) : settings_(std::move(settings)) {}

void Suppressor::see_text(Input& input, std::string_view text, std::uint64_t first_line) const {
  input.run_open_ = false;
  if (!settings_.inline_allows) return;
  input.allows_.forget_before(first_line);
  input.allows_.add_text(text, first_line);
}

void Suppressor::see_run(Input& input, std::string_view text, std::uint64_t first_line,
                         std::uint64_t first_offset) const {
  input.run_open_ = false;
  if (!settings_.inline_allows) return;
  input.allows_.forget_before(first_line);
  // The run is opened only after the inline_allows check, so with inline allows off, see_finding
  // and end_run return at once.
  input.run_open_ = true;
  input.run_ = text;
  input.run_line_ = first_line;
  input.run_offset_ = first_offset;
  input.read_to_ = first_line - 1;  // the line before the run was read with the run before
}

void Suppressor::see_finding(Input& input, std::uint64_t line, std::uint64_t offset) const {
  // Findings come in line order, so a line at or before read_to_ has already had its markers read.
  if (!input.run_open_ || line <= input.read_to_) return;
  const std::string_view text = input.run_;
  const std::size_t at = static_cast<std::size_t>(offset - input.run_offset_);
  // The finding's line: from just after the line feed before `at` to the next line feed.
  const std::size_t begin = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 == 0
  std::size_t end = text.find('\n', at);
  if (end == std::string_view::npos) end = text.size();
  if (line - 1 > input.read_to_) {  // the line before is in this run and unread
    // begin >= 1 here: the line feed that ends the line before is at begin - 1.
    const std::size_t before_begin = begin < 2 ? 0 : text.rfind('\n', begin - 2) + 1;
    read_line(input, before_begin, begin - 1, line - 1, false);
  }
  read_line(input, begin, end, line, false);
  input.read_to_ = line;
}

void Suppressor::end_run(Input& input, std::uint64_t line_feeds) const {
  if (!input.run_open_) return;
  input.run_open_ = false;
  const std::string_view text = input.run_;
  // A run without a final line feed ends its input: no line follows its last.
  if (text.empty() || text.back() != '\n') return;
  const std::uint64_t last = input.run_line_ + line_feeds - 1;
  if (last <= input.read_to_) return;  // read for a finding on it
  const std::size_t end = text.size() - 1;
  const std::size_t begin = end == 0 ? 0 : text.rfind('\n', end - 1) + 1;  // npos + 1 == 0
  // No finding on this line was seen, so only its next-line markers are wanted; they aim at last +
  // 1, the first line of the next run.
  read_line(input, begin, end, last, true);
}

void Suppressor::read_line(Input& input, std::size_t begin, std::size_t end, std::uint64_t line,
                           bool next_line_only) {
  std::string_view text = input.run_.substr(begin, end - begin);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  std::vector<LineAllow> found;
  for (InlineAllow& allow : find_inline_allows(text)) {
    if (next_line_only && !allow.next_line) continue;
    found.push_back(LineAllow{line + (allow.next_line ? 1 : 0), std::move(allow)});
  }
  if (!found.empty()) input.allows_.add(std::move(found));
}

Suppressor::Verdict Suppressor::admit(Input& input, std::string_view rule_set,
                                      std::string_view rule, std::string_view value,
                                      std::uint64_t line) {
  Verdict verdict;
  if (settings_.fingerprinter) {
    verdict.fingerprint = settings_.fingerprinter->fingerprint(rule_set, rule, value);
  }
  if (settings_.inline_allows && input.allows_.allows(line, rule)) {
    inline_allowed_.fetch_add(1, std::memory_order_relaxed);
    verdict.report = false;
    return verdict;
  }
  // Without a key the fingerprint is empty and nothing is recorded.
  if (settings_.record_baseline && !verdict.fingerprint.empty()) {
    std::lock_guard<std::mutex> lock(recorded_mutex_);
    auto [entry, added] = recorded_.try_emplace(
        verdict.fingerprint,
        Recorded{std::string(rule_set), std::string(rule), input.path_, input.walk_order_});
    // The lowest walk order wins: a fingerprint recorded at walk order 7 and then admitted at 3
    // keeps the path of 3, whichever worker got there first.
    if (!added && entry->second.walk_order > input.walk_order_) {
      entry->second.path = input.path_;
      entry->second.walk_order = input.walk_order_;
    }
  }
  if (settings_.baseline && settings_.baseline->contains(verdict.fingerprint)) {
    baselined_.fetch_add(1, std::memory_order_relaxed);
    verdict.report = false;
  }
  return verdict;
}

SuppressionCounts Suppressor::counts() const {
  return SuppressionCounts{inline_allowed_.load(std::memory_order_relaxed),
                           baselined_.load(std::memory_order_relaxed)};
}

Baseline Suppressor::recorded_baseline() const {
  BaselineBuilder builder(
      settings_.fingerprinter ? settings_.fingerprinter->key_check() : std::string(),
      settings_.rule_sets);
  std::lock_guard<std::mutex> lock(recorded_mutex_);
  for (const auto& [fingerprint, recorded] : recorded_) {
    builder.add(fingerprint, recorded.rule_set, recorded.rule, recorded.path);
  }
  return std::move(builder).finish();
}

}  // namespace tolmark::scan
