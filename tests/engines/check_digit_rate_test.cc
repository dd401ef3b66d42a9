// The chance-rate rule: when the values of one file or column pass their check digit no more
// often than random digits would, they are numbers of another kind. Expected answers come from
// the binomial tails computed independently (exact sums over math.comb).
#include "engines/check_digit_rate.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace tolmark::engines {
namespace {

struct RateCase {
  std::size_t candidates;
  std::size_t passed;
  double chance;
  bool at_chance_rate;
  const char* why;
};

TEST(CheckDigitRateTest, DecidesByTheBinomialTails) {
  const RateCase cases[] = {
      {19, 1, 0.1, false, "below the minimum sample size"},
      {20, 2, 0.1, true, "the expected chance count at the minimum size"},
      {20, 0, 0.1, true, "none pass among twenty"},
      {20, 7, 0.1, true, "P(X>=7 | 20, 0.1) = 0.0024, still chance"},
      {100, 10, 0.1, true, "exactly the chance rate"},
      {100, 20, 0.1, true, "P(X>=20 | 100, 0.1) = 0.0020, still chance"},
      {100, 21, 0.1, false, "P(X>=21 | 100, 0.1) = 0.0008, more than chance"},
      {100, 50, 0.1, false, "real identifiers mixed with other numbers"},
      {100, 85, 0.1, false, "a real column with typing errors"},
      {100, 100, 0.1, false, "a real column"},
      {1000000, 100500, 0.1, true, "a large column at chance (P = 0.048)"},
      {1000000, 101000, 0.1, false, "a large column just above chance (P = 0.0004)"},
      {50, 5, 0.1, true, "Luhn and Verhoeff both pass one in ten"},
      {40, 8, 0.2, true, "another chance rate"},
      {0, 0, 0.1, false, "nothing seen"},
      {10, 20, 0.1, false, "more passed than seen"},
      {100, 10, 0.0, false, "a check nothing passes by chance"},
      {100, 10, 0.95, false, "a check random values pass more often than real ones"},
  };
  for (const RateCase& c : cases) {
    EXPECT_EQ(passes_at_chance_rate(c.candidates, c.passed, c.chance), c.at_chance_rate)
        << c.candidates << " candidates, " << c.passed << " passed: " << c.why;
  }
}

}  // namespace
}  // namespace tolmark::engines
