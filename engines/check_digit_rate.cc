#include "engines/check_digit_rate.h"

#include <cmath>

namespace tolmark::engines {

bool passes_at_chance_rate(std::size_t candidates, std::size_t passed, double chance) {
  constexpr std::size_t kMinimumCandidates = 10;
  if (candidates < kMinimumCandidates || passed > candidates) return false;
  if (!(chance > 0.0 && chance < 1.0)) return false;
  const double n = static_cast<double>(candidates);
  const double expected = n * chance;
  const double deviation = std::sqrt(n * chance * (1.0 - chance));
  return static_cast<double>(passed) <= expected + 3.0 * deviation;
}

}  // namespace tolmark::engines
