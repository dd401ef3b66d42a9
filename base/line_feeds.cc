#include "base/line_feeds.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tolmark::base {

std::uint64_t count_line_feeds(std::string_view text) {
  // Sixteen bytes at a time where the processor allows: the compiler leaves std::count a byte
  // at a time.
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::uint64_t total = 0;
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i feed = _mm_set1_epi8('\n');
  while (size - at >= 16) {
    // Each byte lane counts up to 255 blocks before the lanes are summed.
    const std::size_t blocks = std::min<std::size_t>((size - at) / 16, 255);
    __m128i lanes = _mm_setzero_si128();
    for (std::size_t block = 0; block < blocks; ++block, at += 16) {
      const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(bytes, feed));
    }
    const __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    total += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  return total + static_cast<std::uint64_t>(std::count(data + at, data + size, '\n'));
}

}  // namespace tolmark::base
