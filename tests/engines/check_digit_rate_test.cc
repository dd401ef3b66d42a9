#include "engines/check_digit_rate.h"

#include <gtest/gtest.h>

namespace tolmark::engines {
namespace {

struct RateCase {
  std::size_t candidates;
  std::size_t passed;
  double chance;
  bool at_chance;
};

TEST(CheckDigitRate, TellsChanceFromRealIdentifiers) {
  const RateCase cases[] = {
      {200, 20, 0.1, true},    // order numbers against Verhoeff: one in ten
      {200, 29, 0.1, true},    // still within what chance gives
      {200, 40, 0.1, false},   // far more than chance: a real mix
      {200, 200, 0.1, false},  // every value passes: real identifiers
      {200, 0, 0.1, true},     // fewer than chance: not that identifier either
      {9, 1, 0.1, false},      // too few to tell
      {10, 1, 0.1, true},     {100, 3, 1.0 / 36, true},  // GSTIN's check character
      {100, 3, 0.0, false},  // a check no value passes by chance says nothing
      {5, 9, 0.1, false},    // more passed than were tried: malformed
  };
  for (const RateCase& c : cases) {
    EXPECT_EQ(passes_at_chance_rate(c.candidates, c.passed, c.chance), c.at_chance)
        << c.passed << " of " << c.candidates << " at " << c.chance;
  }
}

}  // namespace
}  // namespace tolmark::engines
