// Which rules of a rule set may match a line: a caller that searched every rule in one pass
// (RegexSet::matching_patterns) knows which ones have no match, so the set need not search for
// them. Rule i may match unless its bit, bit i % 64 of word i / 64, is clear; rules past the
// words given may always match, and so may every rule of a default mask.
//
// A value type; thread-safe when not modified.
#ifndef TOLMARK_ENGINES_RULE_MASK_H_
#define TOLMARK_ENGINES_RULE_MASK_H_

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tolmark::engines {

class RuleMask {
 public:
  RuleMask() = default;  // every rule may match
  explicit RuleMask(std::vector<std::uint64_t> words) : words_(std::move(words)) {}

  bool may_match(std::size_t rule) const {
    return rule / 64 >= words_.size() || ((words_[rule / 64] >> (rule % 64)) & 1) != 0;
  }
  // Bits 64 * k .. 64 * k + 63 (all set past the words given).
  std::uint64_t word(std::size_t k) const {
    return k < words_.size() ? words_[k] : ~std::uint64_t{0};
  }
  // Says that `rule` has no match.
  void rule_out(std::size_t rule) {
    if (rule / 64 >= words_.size()) words_.resize(rule / 64 + 1, ~std::uint64_t{0});
    words_[rule / 64] &= ~(std::uint64_t{1} << (rule % 64));
  }

 private:
  std::vector<std::uint64_t> words_;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_RULE_MASK_H_
