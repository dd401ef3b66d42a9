// Inline allow markers: which texts are markers and what they allow, then the tracker that
// carries an allow-next-line marker to the following line only.
#include "scan/inline_allow.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST(InlineAllowTest, IndexAppliesMarkersToTheirLines) {
  const std::string text =
      "a = secret  # tolmark:allow\n"                            // 1: all rules
      "b = secret\n"                                             // 2: nothing
      "# tolmark:allow-next-line rule=\"R1\"\r\n"                // 3: nothing on itself
      "c = secret\n"                                             // 4: R1 only
      "# tolmark:allow-next-line\n"                              // 5
      "\n"                                                       // 6: all rules (blank line)
      "d = secret\n"                                             // 7: nothing
      "e # tolmark:allow rule=\"R2\" tolmark:allow-next-line\n"  // 8: R2
      "f # tolmark:allow rule=\"R1\"\n"                          // 9: all (from 8) and R1
      "# tolmark:allow-next-line";                               // 10: (applies to 11)
  const bool expected[][2] = {{true, true},   {false, false}, {false, false}, {true, false},
                              {false, false}, {true, true},   {false, false}, {false, true},
                              {true, true},   {false, false}, {true, true}};
  // Whole, and cut into runs of whole lines at every line boundary: the same allows.
  std::vector<std::vector<std::string>> cuts = {{text}};
  for (std::size_t cut = text.find('\n'); cut != std::string::npos;
       cut = text.find('\n', cut + 1)) {
    cuts.push_back({text.substr(0, cut + 1), text.substr(cut + 1)});
  }
  for (const auto& runs : cuts) {
    SCOPED_TRACE(runs[0].size());
    InlineAllowIndex index;
    std::uint64_t line = 1;
    for (const std::string& run : runs) {
      index.add_text(run, line);
      line += std::count(run.begin(), run.end(), '\n');
    }
    for (std::uint64_t i = 1; i <= std::size(expected); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(index.allows(i, "R1"), expected[i - 1][0]);
      EXPECT_EQ(index.allows(i, "R2"), expected[i - 1][1]);
    }
    index.forget_before(11);
    EXPECT_FALSE(index.allows(9, "R1"));
    EXPECT_TRUE(index.allows(11, "R1"));
  }
}

// Text where the marker's rarer bytes are common (as ':' and "k:" are in code), so that the search
// for markers sees many near misses: markers at every position within the search's blocks are
// found, near misses are not markers, and each allow lands on its own line.
TEST(InlineAllowTest, IndexFindsMarkersAmongNearMisses) {
  const std::string filler = "k: {a:k, kk:1} mark:allow tolmark:allo tolmar:allow olmark:allow";
  struct Case {
    std::string line;
    bool allows_r1;
  } cases[] = {
      {"# tolmark:allow rule=\"R1\"", true},
      {"tolmark:allow", true},
      {"xtolmark:allow", false},
      {"tolmark:allowed k:", false},
      {"k:tolmark:allowk:", false},
      {"tolmark:allow-next-lin", false},
  };
  for (const Case& c : cases) {
    std::string text;
    std::vector<bool> expected;  // by line, from line 1
    for (std::size_t pad = 0; pad < 70; ++pad) {
      text += filler + "\n";
      expected.push_back(false);
      text += filler.substr(0, pad) + " " + c.line + (pad % 2 == 0 ? "\n" : "\r\n");
      expected.push_back(c.allows_r1);
    }
    SCOPED_TRACE(c.line);
    InlineAllowIndex index;
    index.add_text(text, 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i + 1);
      EXPECT_EQ(index.allows(i + 1, "R1"), expected[i]);
    }
  }
}

}  // namespace
}  // namespace tolmark::scan
