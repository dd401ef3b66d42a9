// The binomial tails behind passes_at_chance_rate. The tails are summed term by term in log
// space from the tail's inner end outwards; past the mean the terms shrink at least
// geometrically, so the sum stops once a term no longer changes it, which keeps a column of
// millions of values to a few thousand terms.
#include "engines/check_digit_rate.h"

#include <cmath>

namespace tolmark::engines {
namespace {

// log of the binomial probability of exactly k successes in n trials of probability p.
double log_binomial_term(double n, double k, double p) {
  return std::lgamma(n + 1) - std::lgamma(k + 1) - std::lgamma(n - k + 1) + k * std::log(p) +
         (n - k) * std::log1p(-p);
}

// Sum of the terms from k = `from` to k = `to` (inclusive, either direction), stopping once the
// terms are negligible against the sum.
double tail_sum(std::size_t n, std::size_t from, std::size_t to, double p) {
  double sum = 0;
  for (std::size_t k = from;; k = from < to ? k + 1 : k - 1) {
    const double term =
        std::exp(log_binomial_term(static_cast<double>(n), static_cast<double>(k), p));
    sum += term;
    if (k == to || term <= sum * 1e-17) break;
  }
  return sum;
}

bool below_mean(std::size_t n, std::size_t k, double p) {
  return static_cast<double>(k) <= static_cast<double>(n) * p;
}

// P(X <= k) for X ~ Binomial(n, p).
double lower_tail(std::size_t n, std::size_t k, double p) {
  if (k >= n) return 1.0;
  if (below_mean(n, k, p)) return tail_sum(n, k, 0, p);
  return 1.0 - tail_sum(n, k + 1, n, p);
}

// P(X >= k) for X ~ Binomial(n, p).
double upper_tail(std::size_t n, std::size_t k, double p) {
  if (k == 0) return 1.0;
  if (!below_mean(n, k, p)) return tail_sum(n, k, n, p);
  return 1.0 - tail_sum(n, k - 1, 0, p);
}

}  // namespace

bool passes_at_chance_rate(std::size_t candidates, std::size_t passed, double chance) {
  if (passed > candidates || !(chance > 0.0 && chance < kGenuinePassRate)) return false;
  if (candidates < kChanceRateMinimumCandidates) return false;
  const bool too_few_for_real =
      lower_tail(candidates, passed, kGenuinePassRate) < kChanceRateSignificance;
  const bool not_too_many_for_chance =
      upper_tail(candidates, passed, chance) >= kChanceRateSignificance;
  return too_few_for_real && not_too_many_for_chance;
}

}  // namespace tolmark::engines
