// Inline allow markers: which texts are markers and what they allow, then the tracker that
// carries an allow-next-line marker to the following line only.
#include "scan/inline_allow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmark::scan {
namespace {

InlineAllow all_rules(bool next_line = false) { return InlineAllow{next_line, std::nullopt}; }
InlineAllow one_rule(std::string rule, bool next_line = false) {
  return InlineAllow{next_line, std::move(rule)};
}

TEST(InlineAllowTest, FindsMarkers) {
  struct Case {
    std::string line;
    std::vector<InlineAllow> allows;
  } cases[] = {
      {"key = 1  # tolmark:allow", {all_rules()}},
      {"tolmark:allow", {all_rules()}},
      {"// tolmark:allow-next-line", {all_rules(true)}},
      {"x # tolmark:allow rule=\"Stripe Secret Key\"", {one_rule("Stripe Secret Key")}},
      {"x # tolmark:allow \t rule=\"A\" and more", {one_rule("A")}},
      {"# tolmark:allow-next-line rule=\"Email Address\"", {one_rule("Email Address", true)}},
      {"<!-- tolmark:allow -->", {all_rules()}},
      {"/*tolmark:allow*/", {all_rules()}},
      {"a tolmark:allow rule=\"A\" b tolmark:allow-next-line", {one_rule("A"), all_rules(true)}},
      // Not markers: part of a longer word, or another suffix.
      {"tolmark:allowed", {}},
      {"tolmark:allow_all", {}},
      {"tolmark:allow-list", {}},
      {"tolmark:allow-next-lines", {}},
      {"xtolmark:allow", {}},
      {"TOLMARK:ALLOW", {}},
      {"tolmark: allow", {}},
      // An unclosed rule name allows nothing rather than everything.
      {"# tolmark:allow rule=\"Stripe Secret Key", {}},
      // rule= must follow the marker directly (after blanks); otherwise it is plain text.
      {"# tolmark:allow, rule=\"A\"", {all_rules()}},
      {"# tolmark:allow rule=\"\"", {one_rule("")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(find_inline_allows(c.line), c.allows);
  }
}

TEST(InlineAllowTest, TrackerAppliesMarkersToTheirLines) {
  const std::vector<std::string> lines = {
      "a = secret  # tolmark:allow",                            // 0: all rules
      "b = secret",                                             // 1: nothing
      "# tolmark:allow-next-line rule=\"R1\"",                  // 2: nothing on itself
      "c = secret",                                             // 3: R1 only
      "# tolmark:allow-next-line",                              // 4
      "",                                                       // 5: all rules (blank line)
      "d = secret",                                             // 6: nothing
      "e # tolmark:allow rule=\"R2\" tolmark:allow-next-line",  // 7: R2
      "f # tolmark:allow rule=\"R1\"",                          // 8: all (from 7) and R1
  };
  const bool expected[][2] = {{true, true},   {false, false}, {false, false},
                              {true, false},  {false, false}, {true, true},
                              {false, false}, {false, true},  {true, true}};
  AllowTracker tracker;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    tracker.next_line(lines[i]);
    EXPECT_EQ(tracker.allows("R1"), expected[i][0]);
    EXPECT_EQ(tracker.allows("R2"), expected[i][1]);
  }
}

}  // namespace
}  // namespace tolmark::scan
