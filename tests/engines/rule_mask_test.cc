// RuleMask: a slice of a mask says of each rule what the whole says of the rule it came from,
// at every offset and width across word edges; rules past the words may always match.
#include "engines/rule_mask.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace tolmark::engines {
namespace {

TEST(RuleMaskTest, SlicesAgreeWithTheWholeAcrossWordEdges) {
  const RuleMask whole(
      {0x8000000000000001u, 0x0123456789abcdefu, 0xfedcba9876543210u, 0x0000000000000000u});
  for (std::size_t first = 0; first <= 300; first += 7) {
    for (const std::size_t count : {1u, 5u, 63u, 64u, 65u, 130u, 200u}) {
      const RuleMask part = whole.slice(first, count);
      bool none = true;
      for (std::size_t r = 0; r < count + 70; ++r) {
        const bool expected = r < count ? whole.may_match(first + r) : true;
        ASSERT_EQ(part.may_match(r), expected) << first << " " << count << " " << r;
        if (r < count && expected) none = false;
      }
      EXPECT_EQ(part.none(count), none) << first << " " << count;
    }
  }
}

TEST(RuleMaskTest, DefaultMayMatchEveryRuleAndRuleOutClearsOne) {
  RuleMask mask;
  EXPECT_TRUE(mask.may_match(0));
  EXPECT_TRUE(mask.may_match(1000));
  mask.rule_out(130);
  EXPECT_FALSE(mask.may_match(130));
  EXPECT_TRUE(mask.may_match(129));
  EXPECT_TRUE(mask.may_match(131));
  EXPECT_TRUE(mask.may_match(5));
  EXPECT_FALSE(mask.none(200));
  EXPECT_TRUE(RuleMask(std::vector<std::uint64_t>{0, 0}).none(128));
  EXPECT_FALSE(RuleMask(std::vector<std::uint64_t>{0, 0}).none(129));  // rule 128 is past them
}

}  // namespace
}  // namespace tolmark::engines
