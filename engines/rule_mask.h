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
  // The mask of rules [first, first + count), numbered from 0; rules past `count` may match.
  RuleMask slice(std::size_t first, std::size_t count) const {
    std::vector<std::uint64_t> words((count + 63) / 64);
    for (std::size_t k = 0; k < words.size(); ++k) {
      const std::size_t bit = first + 64 * k;
      std::uint64_t w = word(bit / 64) >> (bit % 64);
      if (bit % 64 != 0) w |= word(bit / 64 + 1) << (64 - bit % 64);
      if (count - 64 * k < 64) w |= ~std::uint64_t{0} << (count - 64 * k);
      words[k] = w;
    }
    return RuleMask(std::move(words));
  }
  // Whether no rule of [0, count) may match.
  bool none(std::size_t count) const {
    for (std::size_t k = 0; 64 * k < count; ++k) {
      const std::uint64_t w = word(k);
      const std::size_t left = count - 64 * k;
      if ((left < 64 ? w & ((std::uint64_t{1} << left) - 1) : w) != 0) return false;
    }
    return true;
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
