#include "base/line_feeds.h"

#include <algorithm>
#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLMARK_LINE_FEEDS_AVX2 1
#endif

#include "base/cpu_features.h"

namespace tolmark::base {
namespace {

#if defined(TOLMARK_LINE_FEEDS_AVX2)
// The line feeds of data[*at, size) in blocks of 32 bytes; leaves *at where fewer than 32 are
// left.
__attribute__((target("avx2"))) std::uint64_t count_avx2(const char* data, std::size_t size,
                                                         std::size_t* at) {
  const __m256i feed = _mm256_set1_epi8('\n');
  std::uint64_t total = 0;
  std::size_t p = *at;
  while (size - p >= 32) {
    // Each byte lane counts up to 255 blocks before the lanes are summed.
    const std::size_t blocks = std::min<std::size_t>((size - p) / 32, 255);
    __m256i lanes = _mm256_setzero_si256();
    for (std::size_t block = 0; block < blocks; ++block, p += 32) {
      const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(data + p));
      lanes = _mm256_sub_epi8(lanes, _mm256_cmpeq_epi8(bytes, feed));
    }
    const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    total += static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 0)) +
             static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 1)) +
             static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 2)) +
             static_cast<std::uint64_t>(_mm256_extract_epi64(sums, 3));
  }
  *at = p;
  return total;
}
#endif

}  // namespace

std::uint64_t count_line_feeds(std::string_view text) {
  // Thirty-two or sixteen bytes at a time where the processor allows: the compiler leaves
  // std::count a byte at a time.
  const char* const data = text.data();
  const std::size_t size = text.size();
  std::uint64_t total = 0;
  std::size_t at = 0;
#if defined(TOLMARK_LINE_FEEDS_AVX2)
  if (size >= 64 && base::cpu_has_avx2()) total += count_avx2(data, size, &at);
#endif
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
