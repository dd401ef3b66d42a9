// Search for the first byte of a text that belongs to a set: how a RegexSet finds the next
// line that holds one of its required bytes (required_bytes.h). The set is cut into ranges of
// consecutive bytes; with SSE2, 16 bytes are compared at once against every range (a
// subtraction and an unsigned minimum per range, so a single byte costs as much as a range).
// A set of more than kMaxRanges ranges is looked for through the fewest ranges that cover it
// (neighbouring ranges joined across the smallest gaps), and a hit is confirmed against the
// exact set, so find() is exact whatever the set.
//
// Immutable after construction; thread-safe. Tested by tests/regex/required_bytes_test.cc.
#ifndef TOLMARK_REGEX_BYTE_SET_SEARCH_H_
#define TOLMARK_REGEX_BYTE_SET_SEARCH_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "regex/required_bytes.h"

namespace tolmark::regex {

// The runs of consecutive bytes in `bytes`, as [lo, hi] pairs in byte order; when there are
// more than `max_ranges`, neighbouring runs are joined across the smallest gaps until there
// are not (the ranges then cover more than the set). What a SIMD loop compares 16 bytes with.
struct ByteRange {
  unsigned char lo;
  unsigned char hi;
};
std::vector<ByteRange> covering_ranges(const ByteSet& bytes, std::size_t max_ranges);

class ByteSetSearch {
 public:
  static constexpr std::size_t npos = std::string_view::npos;
  static constexpr std::size_t kMaxRanges = 6;  // beyond that the SIMD loop costs too much

  ByteSetSearch() = default;  // disabled
  explicit ByteSetSearch(const ByteSet& bytes);

  bool enabled() const { return enabled_; }
  const ByteSet& bytes() const { return bytes_; }
  // Smallest p >= from with text[p] in the set; npos if none.
  std::size_t find(std::string_view text, std::size_t from) const;

 private:
  struct Range {
    unsigned char lo;
    unsigned char span;  // the range is lo .. lo + span
  };
  bool enabled_ = false;
  ByteSet bytes_;
  std::vector<Range> ranges_;  // cover bytes_; at most kMaxRanges
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_BYTE_SET_SEARCH_H_
