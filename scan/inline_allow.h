// Inline allows: a comment in the scanned text that marks a finding as intended.
//
//   key = "sk_live_..."   # tolmark:allow                       every finding of this line
//   # tolmark:allow-next-line                                    every finding of the next line
//   key = "sk_live_..."   # tolmark:allow rule="Stripe Secret Key"   only that rule's findings
//
// A marker is "tolmark:allow" or "tolmark:allow-next-line" not preceded by a letter, digit or
// underscore and not followed by one or by another "-" word ("tolmark:allowed" and
// "tolmark:allow-list" are no markers). It may be followed, after spaces or tabs, by
// rule="NAME", which limits it to the rule named exactly NAME (no escapes; NAME ends at the
// next double quote). A marker whose rule="..." is not closed allows nothing: a typo never
// widens an allow. A line may hold several markers; their allows add up. "Next line" is the
// line right after the marker's line, blank or not.
//
// Thread-safety: an InlineAllowIndex is a plain value used by one thread per input.
// Tested by tests/scan/inline_allow_test.cc.
#ifndef TOLMARK_SCAN_INLINE_ALLOW_H_
#define TOLMARK_SCAN_INLINE_ALLOW_H_

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmark::scan {

struct InlineAllow {
  bool next_line = false;           // tolmark:allow-next-line
  std::optional<std::string> rule;  // unset: every rule
  bool operator==(const InlineAllow&) const = default;
};

// The well-formed markers of one line, left to right.
std::vector<InlineAllow> find_inline_allows(std::string_view line);

// An allow with the line it applies to (the marker's line, or the next for allow-next-line).
struct LineAllow {
  std::uint64_t line = 0;
  InlineAllow allow;
  bool operator==(const LineAllow&) const = default;
};

// The allows of one input, read run by run as the input is scanned: a run is whole lines (cut
// at line feeds; a carriage return before a line feed is not part of the line) or one piece of
// an overlong line. Only lines holding "tolmark:allow" cost more than one search, so the index
// stays small; forget_before() drops the lines already scanned.
class InlineAllowIndex {
 public:
  // Reads the markers of `text`, whose first line has number `first_line`.
  void add_text(std::string_view text, std::uint64_t first_line);
  // Adds allows whose markers were read apart, line by line.
  void add(std::vector<LineAllow>&& allows);
  // Whether a finding of rule `rule` on line `line` is allowed.
  bool allows(std::uint64_t line, std::string_view rule) const;
  // Forgets the allows of lines before `line`.
  void forget_before(std::uint64_t line);

 private:
  std::map<std::uint64_t, std::vector<InlineAllow>> by_line_;  // by the line they apply to
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_INLINE_ALLOW_H_
