// Literal search; see literal_search.h.
#include "regex/literal_search.h"

#include <cstdint>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLMARK_LITERAL_SEARCH_AVX2 1
#endif

#include "base/cpu_features.h"

namespace tolmark::regex {

int byte_frequency_rank(unsigned char b) {
  // Most common first; bytes not listed are rare (non-ASCII lead bytes, control bytes ...).
  static constexpr std::string_view kByCommonness =
      " etaoinsrhldcumfpgwybv\n,.k_()=-\"'/;:0123456789x*TSAICEDRNPLOMF#BH{}<>jq[]zWGUVKJ\t$&+!?"
      "@%|\\^~`QYXZ\r";
  const std::size_t at = kByCommonness.find(static_cast<char>(b));
  if (at == std::string_view::npos) return 0;
  return static_cast<int>(kByCommonness.size() - at);
}

LiteralSearch::LiteralSearch(std::string needle) : needle_(std::move(needle)) {
  if (needle_.size() < 2) return;
  auto rank = [&](std::size_t i) {
    return byte_frequency_rank(static_cast<unsigned char>(needle_[i]));
  };
  rare1_ = 0;
  for (std::size_t i = 1; i < needle_.size(); ++i) {
    if (rank(i) < rank(rare1_)) rare1_ = i;
  }
  rare2_ = rare1_ == 0 ? 1 : 0;
  for (std::size_t i = 0; i < needle_.size(); ++i) {
    if (i != rare1_ && needle_[i] != needle_[rare1_] && rank(i) < rank(rare2_)) rare2_ = i;
  }
}

namespace {

constexpr std::size_t kNoHit = std::string_view::npos;

// memchr for needle[rare] from candidate start `pos` to `last`, verifying each hit. With
// `may_give_up`, stops (returning kNoHit and leaving *pos where it got to) once the byte
// proves common: more than one false hit per 512 bytes after a few hits.
std::size_t find_by_memchr(const char* text, std::size_t* pos, std::size_t last,
                           const std::string& needle, std::size_t rare, bool may_give_up,
                           bool* gave_up) {
  const std::size_t start = *pos;
  std::size_t misses = 0;
  while (*pos <= last) {
    const void* hit = std::memchr(text + *pos + rare, needle[rare], last - *pos + 1);
    if (hit == nullptr) break;
    const std::size_t candidate =
        static_cast<std::size_t>(static_cast<const char*>(hit) - text) - rare;
    if (std::memcmp(text + candidate, needle.data(), needle.size()) == 0) return candidate;
    *pos = candidate + 1;
    if (may_give_up && ++misses > 4 && misses * 512 > *pos - start) {
      *gave_up = true;
      return kNoHit;
    }
  }
  *pos = last + 1;
  return kNoHit;
}

#if defined(TOLMARK_LITERAL_SEARCH_AVX2)
// The pair loop of find() with AVX2: both rare bytes at once, 32 positions per load (the
// marker search of the inline allows runs it over all text where ':' is common). From *pos to
// where fewer than 32 positions are left, where *pos is left.
__attribute__((target("avx2"))) std::size_t find_pair_avx2(const char* text, std::size_t* pos,
                                                           std::size_t last,
                                                           const std::string& needle,
                                                           std::size_t rare1, std::size_t rare2) {
  const __m256i first = _mm256_set1_epi8(needle[rare1]);
  const __m256i second = _mm256_set1_epi8(needle[rare2]);
  std::size_t p = *pos;
  while (p + 32 <= last + 1) {
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p + rare1));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(text + p + rare2));
    auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(
        _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, second))));
    while (mask != 0) {
      const std::size_t candidate = p + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(text + candidate, needle.data(), needle.size()) == 0) {
        *pos = p;
        return candidate;
      }
      mask &= mask - 1;
    }
    p += 32;
  }
  *pos = p;
  return kNoHit;
}
#endif

}  // namespace

std::size_t LiteralSearch::find(std::string_view haystack, std::size_t from) const {
  const std::size_t n = haystack.size();
  const std::size_t m = needle_.size();
  if (m == 0) return from <= n ? from : kNoHit;
  if (from > n || n - from < m) return kNoHit;
  const char* text = haystack.data();
  const std::size_t last = n - m;  // last possible start
  std::size_t pos = from;
  bool gave_up = false;
  // The rarest byte alone first: memchr is fastest while it really is rare.
  const std::size_t found =
      find_by_memchr(text, &pos, last, needle_, rare1_, /*may_give_up=*/m > 1, &gave_up);
  if (!gave_up) return found;
#if defined(TOLMARK_LITERAL_SEARCH_AVX2)
  if (base::cpu_has_avx2()) {
    const std::size_t hit = find_pair_avx2(text, &pos, last, needle_, rare1_, rare2_);
    if (hit != kNoHit) return hit;
  }
#endif
#if defined(__SSE2__)
  // Both rare bytes at once, 32 positions per round.
  const __m128i first = _mm_set1_epi8(needle_[rare1_]);
  const __m128i second = _mm_set1_epi8(needle_[rare2_]);
  auto block_mask = [&](std::size_t at) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + rare1_));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at + rare2_));
    return static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
  };
  while (pos + 32 <= last + 1) {
    const unsigned low = block_mask(pos);
    const unsigned high = block_mask(pos + 16);
    std::uint32_t mask = low | (high << 16);
    while (mask != 0) {
      const std::size_t candidate = pos + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(text + candidate, needle_.data(), m) == 0) return candidate;
      mask &= mask - 1;
    }
    pos += 32;
  }
#endif
  return find_by_memchr(text, &pos, last, needle_, rare1_, /*may_give_up=*/false, &gave_up);
}

}  // namespace tolmark::regex
