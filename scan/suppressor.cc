#include "scan/suppressor.h"

namespace tolmark::scan {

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
  if (!settings_.inline_allows) return;
  input.allows_.forget_before(first_line);
  input.allows_.add_text(text, first_line);
}

void Suppressor::see_allows(Input& input, std::vector<LineAllow>&& allows,
                            std::uint64_t first_line) const {
  if (!settings_.inline_allows) return;
  input.allows_.forget_before(first_line);
  input.allows_.add(std::move(allows));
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
  if (settings_.record_baseline && !verdict.fingerprint.empty()) {
    std::lock_guard<std::mutex> lock(recorded_mutex_);
    auto [entry, added] = recorded_.try_emplace(
        verdict.fingerprint,
        Recorded{std::string(rule_set), std::string(rule), input.path_, input.walk_order_});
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
