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
      {"0.1.0", "0.1.1", true},
      {"0.1.0", "0.2.0", true},
      {"0.1.0", "1.0.0", true},
      {"0.1.0", "0.1.0", false},
      {"1.2.9", "1.2.10", true},
      {"1.2.10", "1.2.9", false},
      {"0.9.9", "1.0.0", true},
      {"0.0.0", "18446744073709551615.0.0", true},
      // A pre-release is below its release, and build metadata does not count.
      {"0.2.3", "0.2.0-rc.5", false},
      {"0.2.3", "0.2.0+build.7", false},
      {"0.1.0", "0.1.0-rc.1", false},
      {"0.1.0", "0.1.0+build.7", false},
      {"0.1.0+build.1", "0.1.0", false},
      {"1.0.0-beta", "1.0.0", true},
      {"0.1.0", "0.1.1-beta", true},
      {"0.1.0", "0.1.1-beta+exp.sha.5114f85", true},
      // The precedence chain of Semantic Versioning 2.0.0, each step newer than the one before.
      {"1.0.0-alpha", "1.0.0-alpha.1", true},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", true},
      {"1.0.0-alpha.beta", "1.0.0-beta", true},
      {"1.0.0-beta", "1.0.0-beta.2", true},
      {"1.0.0-beta.2", "1.0.0-beta.11", true},
      {"1.0.0-beta.11", "1.0.0-rc.1", true},
      {"1.0.0-rc.1", "1.0.0", true},
      {"1.0.0-beta.11", "1.0.0-beta.2", false},
      {"1.0.0-alpha.1", "1.0.0-alpha", false},
      {"1.0.0-rc.1", "1.0.0-rc.1+build.2", false},
      {"1.0.0-Z", "1.0.0-a", true},  // ASCII order
      {"1.0.0-x-y", "1.0.0-x-z", true},
      // Malformed texts are never newer, and nothing is newer than one.
      {"0.1.0", "V0.0.2", false},
      {"0.1.0", "v0.2.0", false},
      {"0.1.0", "v1.0.0", false},
      {"0.1.0", " 0.2.0", false},
      {"0.1.0", "0.2.0 ", false},
      {"0.1.0", "0.99999999999999999999.5", false},
      {"0.1.0", "18446744073709551616.0.0", false},
      {"0.1.0", "1.0.0-18446744073709551616", false},
      {"0.1.0", "0.2", false},
      {"0.1.0", "0.2.0.0", false},
      {"0.1.0", "01.0.0", false},
      {"0.1.0", "1.0.0-01", false},
      {"0.1.0", "1.0.0-", false},
      {"0.1.0", "1.0.0+", false},
      {"0.1.0", "1.0.0-a..b", false},
      {"0.1.0", "1.0.0+a_b", false},
      {"0.1.0", "+1.0.0", false},
      {"0.1.0", "1.x.0", false},
      {"0.1.0", "1..0", false},
      {"0.1.0", "", false},
      {"0.1.0", "\xD9\xA1.0.0", false},  // ARABIC-INDIC DIGIT ONE is not an ASCII digit
      {"0.1.0", "1.0.0-\xC3\xA9", false},
      {"v0.1.0", "9.9.9", false},
      {"", "0.0.1", false},
      {"1.0.0+build.01", "1.0.1", true},  // build identifiers may have leading zeros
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
