#include "engines/package_version.h"

#include <gtest/gtest.h>

#include <string>

namespace tolmark::engines {
namespace {

const char* name_of(std::partial_ordering order) {
  if (order == std::partial_ordering::less) return "less";
  if (order == std::partial_ordering::equivalent) return "equivalent";
  if (order == std::partial_ordering::greater) return "greater";
  return "unordered";
}

TEST(PackageVersionTest, Ordering) {
  struct Case {
    const char* left;
    const char* right;
    std::partial_ordering order;
  };
  const auto less = std::partial_ordering::less;
  const auto same = std::partial_ordering::equivalent;
  const auto greater = std::partial_ordering::greater;
  const auto unordered = std::partial_ordering::unordered;
  const Case cases[] = {
      // Components compare as numbers, not text.
      {"3.0.1", "3.0.10", less},
      {"3.0.9", "3.0.10", less},
      {"3.0.10", "3.0.10", same},
      {"3.0.11", "3.0.10", greater},
      {"10.0", "9.9", greater},
      {"3.0.010", "3.0.10", same},
      {"99999999999999999999999.1", "99999999999999999999998.9", greater},
      // Missing components count as zero.
      {"2.39", "2.39.0", same},
      {"2.39", "2.39.1", less},
      {"2.4", "2.39", less},
      {"8", "8.4.0", less},
      // Pre-releases sort below the release, patch letters and revisions above it.
      {"3.0.0-rc1", "3.0.0", less},
      {"3.0.0-beta2", "3.0.0-rc1", less},
      {"3.0.0-RC1", "3.0.0-rc1", same},
      {"3.0.0~rc1", "3.0.0", less},
      {"3.0.0.dev1", "3.0.0", less},
      {"3.0.0-rc2", "3.0.0-rc10", less},
      {"1.1.1w", "1.1.1", greater},
      {"1.1.1a", "1.1.1", greater},
      {"1.1.1a", "1.1.1b", less},
      {"8.4.0+deb12u1", "8.4.0", greater},
      {"8.4.0-1", "8.4.0-2", less},
      {"8.3.9+deb12u1", "8.4.0", less},
      {"2.12.5-rc1", "2.12.4", greater},
      // Within a suffix a run of digits sorts below a run of letters.
      {"8.4.0-1", "8.4.0-a", less},
      {"8.4.0-a", "8.4.0-1", greater},
      // Versions the ordering cannot read.
      {"", "1.0", unordered},
      {"1.0", "", unordered},
      {"v3.0.1", "3.0.10", unordered},
      {"1:3.0.1", "3.0.10", unordered},
      {"latest", "3.0.10", unordered},
      {"3.0.1 ", "3.0.10", unordered},
      {"3.0.1.", "3.0.10", unordered},
      {"3..1", "3.0.10", unordered},
      {"3.0-", "3.0", unordered},
      {"3.0/1", "3.0", unordered},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
    EXPECT_STREQ(name_of(compare_versions(c.left, c.right)), name_of(c.order));
  }
}

TEST(PackageVersionTest, MayLackFix) {
  struct Case {
    const char* installed;
    const char* fixed;
    bool may_lack_fix;
  };
  const Case cases[] = {
      {"3.0.1", "3.0.10", true}, {"3.0.10", "3.0.10", false}, {"3.1.0", "3.0.10", false},
      {"8.0.0", "8.4.0", true},  {"2.39", "2.39", false},     {"2.38.9", "2.39", true},
      {"unknown", "2.39", true}, {"", "2.39", true},          {"3.0.10-rc1", "3.0.10", true},
      {"1.1.1", "1.1.1a", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.installed) + " against " + c.fixed);
    EXPECT_EQ(may_lack_fix(c.installed, c.fixed), c.may_lack_fix);
  }
}

}  // namespace
}  // namespace tolmark::engines
