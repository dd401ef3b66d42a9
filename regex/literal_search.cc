// Literal search; see literal_search.h.
#include "regex/literal_search.h"

#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

std::size_t LiteralSearch::find(std::string_view haystack, std::size_t from) const {
  const std::size_t n = haystack.size();
  const std::size_t m = needle_.size();
  if (m == 0) return from <= n ? from : std::string_view::npos;
  if (from > n || n - from < m) return std::string_view::npos;
  const char* text = haystack.data();
  if (m == 1) {
    const void* hit = std::memchr(text + from, needle_[0], n - from);
    return hit == nullptr ? std::string_view::npos
                          : static_cast<std::size_t>(static_cast<const char*>(hit) - text);
  }
  const std::size_t last = n - m;  // last possible start
  std::size_t pos = from;
#if defined(__SSE2__)
  const __m128i first = _mm_set1_epi8(needle_[rare1_]);
  const __m128i second = _mm_set1_epi8(needle_[rare2_]);
  while (pos + 16 <= last + 1) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos + rare1_));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + pos + rare2_));
    unsigned mask = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, second))));
    while (mask != 0) {
      const std::size_t candidate = pos + static_cast<std::size_t>(__builtin_ctz(mask));
      if (std::memcmp(text + candidate, needle_.data(), m) == 0) return candidate;
      mask &= mask - 1;
    }
    pos += 16;
  }
#endif
  while (pos <= last) {
    const void* hit = std::memchr(text + pos + rare1_, needle_[rare1_], last - pos + 1);
    if (hit == nullptr) return std::string_view::npos;
    const std::size_t candidate =
        static_cast<std::size_t>(static_cast<const char*>(hit) - text) - rare1_;
    if (std::memcmp(text + candidate, needle_.data(), m) == 0) return candidate;
    pos = candidate + 1;
  }
  return std::string_view::npos;
}

}  // namespace tolmark::regex
