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
// Thread-safety: AllowTracker is a plain value used by one thread per input.
// Tested by tests/scan/inline_allow_test.cc.
#ifndef TOLMARK_SCAN_INLINE_ALLOW_H_
#define TOLMARK_SCAN_INLINE_ALLOW_H_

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

// Follows one input line by line and answers whether a finding of the current line is allowed.
class AllowTracker {
 public:
  // Moves to the next line of the input; `line` is its text (without the line ending).
  void next_line(std::string_view line);
  bool allows(std::string_view rule) const;

 private:
  std::vector<InlineAllow> current_;  // allows that apply to the current line
  std::vector<InlineAllow> pending_;  // allow-next-line markers of the current line
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_INLINE_ALLOW_H_
