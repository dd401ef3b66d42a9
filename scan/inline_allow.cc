// A search for the fixed text "tolmark:allow" with std::string_view::find (memchr underneath):
// lines without it, nearly all of them, cost one pass of that search.
#include "scan/inline_allow.h"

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

void AllowTracker::next_line(std::string_view line) {
  current_ = std::move(pending_);
  pending_.clear();
  for (InlineAllow& allow : find_inline_allows(line)) {
    (allow.next_line ? pending_ : current_).push_back(std::move(allow));
  }
}

bool AllowTracker::allows(std::string_view rule) const {
  for (const InlineAllow& allow : current_) {
    if (!allow.rule || *allow.rule == rule) return true;
  }
  return false;
}

}  // namespace tolmark::scan
