// Whether the values of an identifier's shape found together (in one file, one database column)
// pass their check digit about as often as random digits would, which means they are numbers of
// another kind (timestamps, order numbers, hashes) and the few that pass do so by chance.
//
// The rule, with n candidates of which k pass a check that random values pass with probability
// p (0.1 for Verhoeff and Luhn):
//  - n must be at least kChanceRateMinimumCandidates (20): below that a handful of passes cannot
//    tell a few real numbers among other numbers from chance;
//  - k must be too few for real identifiers: a one-sided binomial test against a real column's
//    pass rate (kGenuinePassRate, 0.9, which leaves room for typing errors and a few foreign
//    values) gives P(X <= k | n, 0.9) < kChanceRateSignificance (0.001);
//  - and k must not be too many for chance: P(X >= k | n, p) >= 0.001, so a file that mixes
//    real identifiers with other numbers (a pass rate well above p) is not called chance.
// Only when all three hold are the values at chance rate; in between nothing is decided (false).
// Pure function; safe from any thread.
#ifndef TOLMARK_ENGINES_CHECK_DIGIT_RATE_H_
#define TOLMARK_ENGINES_CHECK_DIGIT_RATE_H_

#include <cstddef>

namespace tolmark::engines {

inline constexpr std::size_t kChanceRateMinimumCandidates = 20;
inline constexpr double kGenuinePassRate = 0.9;
inline constexpr double kChanceRateSignificance = 0.001;

// True when `passed` out of `candidates` values passing a check that random values pass with
// probability `chance` is what chance gives, by the rule above. False for impossible input
// (`passed` > `candidates`, `chance` outside (0, kGenuinePassRate)).
bool passes_at_chance_rate(std::size_t candidates, std::size_t passed, double chance);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_CHECK_DIGIT_RATE_H_
