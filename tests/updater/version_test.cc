#include "updater/version.h"

#include <gtest/gtest.h>

namespace tolmark::updater {
namespace {

TEST(IsNewerVersionTest, Table) {
  struct Row {
    const char* current;
    const char* available;
    bool newer;
  };
  const Row rows[] = {
      // The worked results.
      {"0.1.0", "0.1.1", true},
      {"0.1.0", "v0.2", true},
      {"0.1.0", " v0.1.1 ", true},
      {"0.1.0", "0.1.0", false},
      {"1.0", "1.0.0", false},
      {"1.2.9", "1.2.10", true},
      {"1.2.10", "1.2.9", false},
      {"0.1.0", "0.1.0-beta", false},
      {"0.1.0", "0.1.1-beta", false},
      {"0.1.0", "1.x.0", true},
      {"0.1.0", "V2.0", false},
      {"0.1.0", "", false},
      // Every leading v goes; dropped pieces do not count as zero.
      {"0.1.0", "vvv0.2", true},
      {"1.1", "1..2", true},
      {"1.2", "1..2", false},
      {"0.9", "+1.0", true},
      {"0.1.0", "0.+2", true},
      {"0.1.0", "0.+", false},
      {"0", "18446744073709551615", true},
      {"0", "18446744073709551616", false},
      {"0", "99999999999999999999999", false},
      {"0.1", "0.1.07", true},
      {"0.7", "0.07", false},
      {"0.1.0", "0.1.-1", false},
      {"0.1.0", "0. 2", false},
      {"0.1.0", "0.2 .1", false},  // "2 " dropped, 1 moves up
      {"", "", false},
      {"", "0.0.1", true},
      // Unicode white space at the ends only.
      {"0.1.0",
       "\xE3\x80\x80"
       "0.2\xC2\xA0",
       true},
      {"0.1.0",
       "\xE2\x80\x8A"
       "0.2\xE2\x80\xA9",
       true},
      {"0.1.0", "\t\n\v\f\r0.2\xC2\x85", true},
      {"0.1.0",
       "0.\xC2\xA0"
       "2",
       false},
      {"0.1.0",
       "\xE2\x80\x8B"
       "0.2",
       true},                   // U+200B is not white space: 2 moves up
      {"0.1.0", "V0.2", true},  // "V0" dropped, 2 moves up
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string("current '") + row.current + "' available '" + row.available + "'");
    EXPECT_EQ(is_newer_version(row.current, row.available), row.newer);
  }
}

TEST(TrimWhiteSpaceTest, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim_white_space(" \xE2\x80\xAF"
                             "ab c\xE1\x9A\x80\xE2\x81\x9F\n"),
            "ab c");
  EXPECT_EQ(trim_white_space("\xC2\xA0"), "");
  EXPECT_EQ(trim_white_space("x\xC2"), "x\xC2");  // a cut-off sequence is not white space
}

}  // namespace
}  // namespace tolmark::updater
