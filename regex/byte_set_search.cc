// See byte_set_search.h.
#include "regex/byte_set_search.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolmark::regex {

// Builds the maximal runs in one pass over all 256 bytes, extending the last run while each set
// byte follows it directly. For example, the set {'0'..'9', 'a', 'b', 'z'} gives [0x30,0x39],
// [0x61,0x62], [0x7A,0x7A].
std::vector<ByteRange> covering_ranges(const ByteSet& bytes, std::size_t max_ranges) {
  std::vector<ByteRange> runs;
  for (unsigned b = 0; b < 256; ++b) {
    if (!bytes[b]) continue;
    if (!runs.empty() && runs.back().hi + 1u == b) {
      runs.back().hi = static_cast<unsigned char>(b);
    } else {
      runs.push_back(ByteRange{static_cast<unsigned char>(b), static_cast<unsigned char>(b)});
    }
  }
  // Each pass merges the pair of neighbours with the smallest gap, and ties go to the leftmost
  // pair because the comparison is strict. In the example, with max_ranges 2 the gaps are 0x28 and
  // 0x18, so the last two runs merge into [0x61,0x7A].
  while (runs.size() > max_ranges) {  // join the two neighbours with the smallest gap
    std::size_t join = 0;
    for (std::size_t i = 1; i + 1 < runs.size(); ++i) {
      if (runs[i + 1].lo - runs[i].hi < runs[join + 1].lo - runs[join].hi) join = i;
    }
    runs[join].hi = runs[join + 1].hi;
    runs.erase(runs.begin() + static_cast<std::ptrdiff_t>(join) + 1);
  }
  return runs;
}

// Each range is stored as a start and a width (hi - lo), which is what the SIMD comparison needs.
ByteSetSearch::ByteSetSearch(const ByteSet& bytes) : enabled_(true), bytes_(bytes) {
  for (const ByteRange& r : covering_ranges(bytes, kMaxRanges)) {
    ranges_.push_back(Range{r.lo, static_cast<unsigned char>(r.hi - r.lo)});
  }
}

std::size_t ByteSetSearch::find(std::string_view text, std::size_t from) const {
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t p = from;
#if defined(__SSE2__)
  __m128i lo[kMaxRanges];
  __m128i span[kMaxRanges];
  const std::size_t count = ranges_.size();
  for (std::size_t k = 0; k < count; ++k) {
    lo[k] = _mm_set1_epi8(static_cast<char>(ranges_[k].lo));
    span[k] = _mm_set1_epi8(static_cast<char>(ranges_[k].span));
  }
  // Only whole 16-byte blocks go through SSE2; the remaining bytes fall to the scalar loop below.
  while (p + 16 <= n) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
    __m128i hits = _mm_setzero_si128();
    for (std::size_t k = 0; k < count; ++k) {
      // v - lo <= span, unsigned: the byte is in the range.
      const __m128i offset = _mm_sub_epi8(v, lo[k]);
      // Bytes below lo wrap around to large offsets and so fail the test. For example, with lo
      // 0x30 and span 9, byte 0x35 gives offset 5 (a hit) while 0x20 gives 0xF0 (a miss).
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(_mm_min_epu8(offset, span[k]), offset));
    }
    auto mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    // The lowest set bit is the earliest lane, so the first confirmed hit is the smallest
    // position.
    while (mask != 0) {  // the ranges may cover more than the set: confirm each hit
      const std::size_t at = p + static_cast<std::size_t>(__builtin_ctz(mask));
      if (bytes_[d[at]]) return at;
      mask &= mask - 1;
    }
    p += 16;
  }
#endif
  // This loop handles the tail after the SIMD blocks, or the whole text when SSE2 is absent.
  for (; p < n; ++p) {
    if (bytes_[d[p]]) return p;
  }
  return npos;
}

}  // namespace tolmark::regex
