#include "base/digest_match.h"

#include <gtest/gtest.h>

#include <string_view>

namespace tolmark::base {
namespace {

TEST(DigestMatchTest, ComparesIgnoringLetterCase) {
  struct Row {
    std::string_view expected;
    std::string_view computed;
    bool matches;
  } rows[] = {
      {"", "", true},
      {"00ff9a", "00ff9a", true},
      {"00FF9A", "00ff9a", true},
      {"00ff9a", "00ff9b", false},  // last byte differs
      {"10ff9a", "00ff9a", false},  // first byte differs
      {"00ff9", "00ff9a", false},   // shorter
      {"00ff9a0", "00ff9a", false},
      // Only A-Z fold: bytes one bit apart from a letter are not letters.
      {"@", "`", false},
      {"[", "{", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.expected) + " / " + std::string(row.computed));
    EXPECT_EQ(digest_text_matches(row.expected, row.computed), row.matches);
  }
}

}  // namespace
}  // namespace tolmark::base
