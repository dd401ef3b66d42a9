// See pair_search.h.
#include "regex/pair_search.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
// Turns on find_avx2. The kernel carries its own target("avx2") attribute, so it builds without
// AVX2 enabled for the whole file, and find() calls it only after base::cpu_has_avx2() says yes.
#define TOLMARK_PAIR_SEARCH_AVX2 1
#endif

#include "base/cpu_features.h"

namespace tolmark::regex {

// Collects the distinct first-two-byte pairs and the distinct one-byte literals. Literals that
// share their first two bytes, like "AKIA" and "AKID", become one pair.
PairSearch::PairSearch(const std::vector<std::string_view>& literals) {
  for (std::string_view literal : literals) {
    // Clears everything gathered so far and stops reading the remaining literals, so enabled() is
    // false.
    if (literal.empty()) {  // a pattern that can begin anywhere: no skipping at all
      pairs_.clear();
      singles_.clear();
      return;
    }
    const auto first = static_cast<unsigned char>(literal[0]);
    if (literal.size() == 1) {
      // Duplicates are dropped so that each needle costs one comparison per block.
      if (std::find(singles_.begin(), singles_.end(), first) == singles_.end()) {
        singles_.push_back(first);
      }
      continue;
    }
    const Pair pair{first, static_cast<unsigned char>(literal[1])};
    if (std::none_of(pairs_.begin(), pairs_.end(), [&](const Pair& p) {
          return p.first == pair.first && p.second == pair.second;
        })) {
      pairs_.push_back(pair);
    }
  }
  // A single byte already covers every pair that begins with it.
  std::erase_if(pairs_, [&](const Pair& p) {
    // With literals "a" and "ab", pair (a, b) is removed, because single 'a' already reports every
    // place where "ab" starts.
    return std::find(singles_.begin(), singles_.end(), p.first) != singles_.end();
  });
  // The limit is checked after duplicates and covered pairs are gone. The SIMD loops size their
  // vector arrays by kMaxNeedles, so the counts must fit.
  if (pairs_.size() + singles_.size() > kMaxNeedles) {
    pairs_.clear();
    singles_.clear();
  }
}

#if defined(TOLMARK_PAIR_SEARCH_AVX2)
namespace {

// The same search 32 positions at a time; returns the first candidate or the position where
// fewer than 33 bytes are left.
__attribute__((target("avx2"))) std::size_t find_avx2(const unsigned char* d, std::size_t n,
                                                      std::size_t p, const unsigned char* firsts,
                                                      const unsigned char* seconds,
                                                      std::size_t pair_count,
                                                      const unsigned char* singles,
                                                      std::size_t single_count, bool* found) {
  __m256i first[PairSearch::kMaxNeedles];
  __m256i second[PairSearch::kMaxNeedles];
  __m256i single[PairSearch::kMaxNeedles];
  for (std::size_t k = 0; k < pair_count; ++k) {
    first[k] = _mm256_set1_epi8(static_cast<char>(firsts[k]));
    second[k] = _mm256_set1_epi8(static_cast<char>(seconds[k]));
  }
  for (std::size_t k = 0; k < single_count; ++k) {
    single[k] = _mm256_set1_epi8(static_cast<char>(singles[k]));
  }
  // v1 is loaded one byte after v0, so lane i compares d[p+i] and d[p+i+1]. Needing 33 bytes keeps
  // that second load inside the text. With n = 40: the block at p = 0 reads bytes 0..32, then 32 +
  // 33 > 40 ends the loop, and 32 is handed on to the narrower loops.
  while (p + 33 <= n) {  // bytes p .. p + 32 are read
    const __m256i v0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p));
    const __m256i v1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p + 1));
    __m256i hits = _mm256_setzero_si256();
    for (std::size_t k = 0; k < pair_count; ++k) {
      hits = _mm256_or_si256(hits, _mm256_and_si256(_mm256_cmpeq_epi8(v0, first[k]),
                                                    _mm256_cmpeq_epi8(v1, second[k])));
    }
    for (std::size_t k = 0; k < single_count; ++k) {
      // Singles need only the first load.
      hits = _mm256_or_si256(hits, _mm256_cmpeq_epi8(v0, single[k]));
    }
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(hits));
    if (mask != 0) {
      *found = true;
      // The mask is nonzero, so ctz is defined; the lowest set lane is the earliest candidate in
      // the block.
      return p + static_cast<std::size_t>(__builtin_ctz(mask));
    }
    p += 32;
  }
  *found = false;
  return p;
}

}  // namespace
#endif

// Runs the AVX2 loop, then SSE2, then the byte loop. Each picks up at the p where the wider one
// stopped, so every position is tested exactly once.
std::size_t PairSearch::find(std::string_view text, std::size_t from) const {
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  std::size_t p = from;
#if defined(TOLMARK_PAIR_SEARCH_AVX2)
  if (base::cpu_has_avx2()) {
    // The pairs are split into two plain byte arrays because the kernel takes raw pointers.
    unsigned char firsts[kMaxNeedles];
    unsigned char seconds[kMaxNeedles];
    for (std::size_t k = 0; k < pairs_.size(); ++k) {
      firsts[k] = pairs_[k].first;
      seconds[k] = pairs_[k].second;
    }
    bool found = false;
    p = find_avx2(d, n, p, firsts, seconds, pairs_.size(), singles_.data(), singles_.size(),
                  &found);
    if (found) return p;
  }
#endif
#if defined(__SSE2__)
  __m128i firsts[kMaxNeedles];
  __m128i seconds[kMaxNeedles];
  __m128i singles[kMaxNeedles];
  const std::size_t pair_count = pairs_.size();
  const std::size_t single_count = singles_.size();
  for (std::size_t k = 0; k < pair_count; ++k) {
    firsts[k] = _mm_set1_epi8(static_cast<char>(pairs_[k].first));
    seconds[k] = _mm_set1_epi8(static_cast<char>(pairs_[k].second));
  }
  for (std::size_t k = 0; k < single_count; ++k) {
    singles[k] = _mm_set1_epi8(static_cast<char>(singles_[k]));
  }
  // The same one-byte-ahead bound as in the AVX2 loop, for 16-byte blocks.
  while (p + 17 <= n) {  // bytes p .. p + 16 are read
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + p + 1));
    __m128i hits = _mm_setzero_si128();
    for (std::size_t k = 0; k < pair_count; ++k) {
      hits = _mm_or_si128(
          hits, _mm_and_si128(_mm_cmpeq_epi8(v0, firsts[k]), _mm_cmpeq_epi8(v1, seconds[k])));
    }
    for (std::size_t k = 0; k < single_count; ++k) {
      hits = _mm_or_si128(hits, _mm_cmpeq_epi8(v0, singles[k]));
    }
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hits));
    if (mask != 0) return p + static_cast<std::size_t>(__builtin_ctz(mask));
    p += 16;
  }
#endif
  for (; p < n; ++p) {
    for (unsigned char s : singles_) {
      if (d[p] == s) return p;
    }
    // A pair needs a second byte, so at the text's last byte only the singles are tried.
    if (p + 1 < n) {
      for (const Pair& pair : pairs_) {
        if (d[p] == pair.first && d[p + 1] == pair.second) return p;
      }
    }
  }
  // With no needles every loop finds nothing, so a disabled search scans the whole text and
  // returns npos.
  return npos;
}

}  // namespace tolmark::regex
