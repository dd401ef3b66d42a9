// Whether a set of values that have an identifier's shape passes its check digit about as often
// as arbitrary digits would. A column of 12-digit order numbers passes Verhoeff about one time in
// ten; a column of real Aadhaar numbers passes every time. A pass rate near the chance rate says
// the values were never that identifier, however many of them happen to pass.
//
// Pure function; safe from any thread. Tested by tests/engines/check_digit_rate_test.cc.
#ifndef TOLMARK_ENGINES_CHECK_DIGIT_RATE_H_
#define TOLMARK_ENGINES_CHECK_DIGIT_RATE_H_

#include <cstddef>

namespace tolmark::engines {

// True when `passed` of `candidates` values passing a check that arbitrary values pass with
// probability `chance` is no more than chance explains: at most three standard deviations
// above the expected count. Fewer than 10 candidates never say so (too few to tell), nor does
// a chance outside (0, 1).
bool passes_at_chance_rate(std::size_t candidates, std::size_t passed, double chance);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_CHECK_DIGIT_RATE_H_
