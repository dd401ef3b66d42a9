// The runs are searched for the fixed text "tolmark:allow" with the engine's literal search,
// which looks for its rarest bytes (':' alone while it is rare, as in prose; ':' and 'k' side by
// side, sixteen positions at a time, where it is common, as in code): lines without a marker,
// nearly all of them, cost a fraction of one pass. std::string_view::find would stop at every
// 't'. Only the lines around a hit are looked at byte by byte.
#include "scan/inline_allow.h"

#include "base/line_feeds.h"
#include "regex/literal_search.h"

namespace tolmark::scan {
namespace {

constexpr std::string_view kMarker = "tolmark:allow";
constexpr std::string_view kNextLine = "-next-line";
constexpr std::string_view kRule = "rule=\"";

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool word_continues(std::string_view line, std::size_t at) {
  return at < line.size() && (is_word_byte(line[at]) || line[at] == '-');
}

const regex::LiteralSearch& marker_search() {
  static const regex::LiteralSearch search{std::string(kMarker)};
  return search;
}

}  // namespace

std::vector<InlineAllow> find_inline_allows(std::string_view line) {
  std::vector<InlineAllow> allows;
  std::size_t from = 0;
  while (true) {
    const std::size_t start = line.find(kMarker, from);
    if (start == std::string_view::npos) break;
    from = start + kMarker.size();
    if (start > 0 && is_word_byte(line[start - 1])) continue;
    InlineAllow allow;
    std::size_t at = start + kMarker.size();
    if (line.substr(at, kNextLine.size()) == kNextLine) {
      allow.next_line = true;
      at += kNextLine.size();
    }
    if (word_continues(line, at)) continue;
    std::size_t after_blanks = at;
    while (after_blanks < line.size() &&
           (line[after_blanks] == ' ' || line[after_blanks] == '\t')) {
      ++after_blanks;
    }
    if (line.substr(after_blanks, kRule.size()) == kRule) {
      const std::size_t name_start = after_blanks + kRule.size();
      const std::size_t name_end = line.find('"', name_start);
      if (name_end == std::string_view::npos) break;  // not closed: this marker allows nothing
      allow.rule = std::string(line.substr(name_start, name_end - name_start));
      from = name_end + 1;
    } else {
      from = at;
    }
    allows.push_back(std::move(allow));
  }
  return allows;
}

void InlineAllowIndex::add_text(std::string_view text, std::uint64_t first_line) {
  const regex::LiteralSearch& search = marker_search();
  std::uint64_t line_number = first_line;
  std::size_t counted_to = 0;  // line feeds before this byte are counted in line_number
  std::size_t at = search.find(text, 0);
  while (at != std::string_view::npos) {
    const std::size_t line_start = at == 0 ? 0 : text.rfind('\n', at - 1) + 1;  // npos + 1 == 0
    std::size_t line_end = text.find('\n', at);
    if (line_end == std::string_view::npos) line_end = text.size();
    line_number += base::count_line_feeds(text.substr(counted_to, line_start - counted_to));
    counted_to = line_start;
    std::string_view line = text.substr(line_start, line_end - line_start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    for (InlineAllow& allow : find_inline_allows(line)) {
      by_line_[line_number + (allow.next_line ? 1 : 0)].push_back(std::move(allow));
    }
    at = line_end >= text.size() ? std::string_view::npos : search.find(text, line_end);
  }
}

void InlineAllowIndex::add(std::vector<LineAllow>&& allows) {
  for (LineAllow& found : allows) by_line_[found.line].push_back(std::move(found.allow));
}

bool InlineAllowIndex::allows(std::uint64_t line, std::string_view rule) const {
  const auto found = by_line_.find(line);
  if (found == by_line_.end()) return false;
  for (const InlineAllow& allow : found->second) {
    if (!allow.rule || *allow.rule == rule) return true;
  }
  return false;
}

void InlineAllowIndex::forget_before(std::uint64_t line) {
  by_line_.erase(by_line_.begin(), by_line_.lower_bound(line));
}

}  // namespace tolmark::scan
