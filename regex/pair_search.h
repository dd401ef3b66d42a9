// Search for the first position where any of a few short byte patterns begins: a pair of
// bytes (the first two bytes of a literal) or a single byte (a one-byte literal). This is the
// skip of a RegexSet whose every pattern begins with a literal: the secret rules begin with
// "AKIA", "sk-", "ghp_", ..., so text without those pairs is passed over 16 bytes at a time
// (SSE2: two loads one byte apart, compared against every pair at once) instead of unit by
// unit through the DFA. Candidates may be false positives; no position where one of the pairs
// sits is ever skipped.
//
// Immutable after construction; thread-safe. Tested through tests/regex/regex_set_test.cc.
#ifndef TOLMARK_REGEX_PAIR_SEARCH_H_
#define TOLMARK_REGEX_PAIR_SEARCH_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace tolmark::regex {

class PairSearch {
 public:
  static constexpr std::size_t npos = std::string_view::npos;
  static constexpr std::size_t kMaxNeedles = 8;  // beyond that the SIMD loop costs too much

  PairSearch() = default;
  // `literals`: one per pattern, each at least one byte. Yields an empty search (enabled()
  // false) when there are too many distinct pairs.
  explicit PairSearch(const std::vector<std::string_view>& literals);

  bool enabled() const { return !pairs_.empty() || !singles_.empty(); }
  // Smallest p >= from where a pair (or single byte) sits; npos if none.
  std::size_t find(std::string_view text, std::size_t from) const;

 private:
  struct Pair {
    unsigned char first;
    unsigned char second;
  };
  std::vector<Pair> pairs_;
  std::vector<unsigned char> singles_;
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_PAIR_SEARCH_H_
