// The secret leak scanner: looks through code line by line for cloud access key IDs, vendor
// API tokens and private-key begin lines. Immutable after construction; scan is pure.
#ifndef TOLMARK_ENGINES_SECRET_SCANNER_H_
#define TOLMARK_ENGINES_SECRET_SCANNER_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engines/pattern_rule.h"

namespace tolmark::engines {

// Calls `visit(line)` with each line of `text`, in order, as a view into `text` (no copies).
// A line feed ends the line before it and is not part of it; a carriage return directly before
// that line feed is dropped too. A carriage return anywhere else stays in its line, also at the
// very end of the text. Text ending in a line feed has no empty line after it, empty text has
// no lines, and empty lines between line feeds are lines.
template <typename Visit>
void for_each_line(std::string_view text, Visit&& visit) {
  std::size_t line_begin = 0;
  while (line_begin < text.size()) {
    const std::size_t line_feed = text.find('\n', line_begin);
    if (line_feed == std::string_view::npos) {
      visit(text.substr(line_begin));
      return;
    }
    std::size_t line_end = line_feed;
    if (line_end > line_begin && text[line_end - 1] == '\r') --line_end;
    visit(text.substr(line_begin, line_end - line_begin));
    line_begin = line_feed + 1;
  }
}

// The form a report shows instead of a secret: its first four characters (Unicode scalar
// values, not bytes) followed by "****".
std::string redact_secret(std::string_view matched_text);

struct SecretFinding {
  std::string secret_type;    // the matching rule's name
  std::string matched_text;   // the rule's leftmost match in the line, verbatim
  std::uint64_t line_number;  // 1 for the first line
  bool operator==(const SecretFinding&) const = default;
};

class SecretScanner {
 public:
  SecretScanner();  // compiles the six rules in table order
  // Findings ordered by line, then by rule; at most one per rule per line.
  std::vector<SecretFinding> scan(std::string_view code) const;

  const std::vector<PatternRule>& rules() const { return rules_; }

 private:
  std::vector<PatternRule> rules_;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_SECRET_SCANNER_H_
