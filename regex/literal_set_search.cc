// See literal_set_search.h.
#include "regex/literal_set_search.h"

#include <algorithm>
#include <bit>
#include <map>
#include <numeric>

#include "regex/start_anchor.h"
#include "regex/utf8.h"

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLMARK_LITERAL_SET_AVX2 1
#endif

namespace tolmark::regex {

namespace {

// The longest run of run-back bytes the search follows after a start; past it, it gives up.
constexpr std::size_t kMaxRun = 256;

// The lowest byte of a set: literals that begin alike land in the same bucket, which keeps
// each bucket's nibble tables sparse.
unsigned lowest(const ByteSet& bytes) {
  for (unsigned b = 0; b < 256; ++b) {
    if (bytes[b]) return b;
  }
  return 256;
}

#if defined(TOLMARK_LITERAL_SET_AVX2)

// Positions p, p + 32, ... while 32 + kFingerprint - 1 bytes are left: for each position whose
// buckets (by nibble) are not empty, `candidate(at, buckets)` answers a place or npos to go on.
// Returns that place, or npos with `*stopped` at the first position not tested.
template <typename Candidate>
__attribute__((target("avx2"))) std::size_t scan_avx2(const unsigned char* d, std::size_t n,
                                                      std::size_t p, const std::uint8_t* low,
                                                      const std::uint8_t* high,
                                                      std::size_t* stopped,
                                                      const Candidate& candidate) {
  constexpr std::size_t kPositions = LiteralSetSearch::kFingerprint;
  __m256i low_table[kPositions];
  __m256i high_table[kPositions];
  for (std::size_t k = 0; k < kPositions; ++k) {
    low_table[k] =
        _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(low + 16 * k)));
    high_table[k] = _mm256_broadcastsi128_si256(
        _mm_load_si128(reinterpret_cast<const __m128i*>(high + 16 * k)));
  }
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i zero = _mm256_setzero_si256();
  while (p + 32 + kPositions - 1 <= n) {
    __m256i buckets = _mm256_set1_epi8(static_cast<char>(0xFF));
    for (std::size_t k = 0; k < kPositions; ++k) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + p + k));
      const __m256i lo = _mm256_and_si256(v, nibble);
      const __m256i hi = _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble);
      buckets = _mm256_and_si256(buckets, _mm256_and_si256(_mm256_shuffle_epi8(low_table[k], lo),
                                                           _mm256_shuffle_epi8(high_table[k], hi)));
    }
    auto mask = ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(buckets, zero)));
    if (mask != 0) {
      alignas(32) std::uint8_t by_position[32];
      _mm256_store_si256(reinterpret_cast<__m256i*>(by_position), buckets);
      while (mask != 0) {
        const auto j = static_cast<std::size_t>(__builtin_ctz(mask));
        const std::size_t found = candidate(p + j, by_position[j]);
        if (found != LiteralSetSearch::npos) return found;
        mask &= mask - 1;
      }
    }
    p += 32;
  }
  *stopped = p;
  return LiteralSetSearch::npos;
}
#endif

}  // namespace

LiteralSetSearch::LiteralSetSearch(std::vector<Literal> literals) : literals_(std::move(literals)) {
  std::erase_if(literals_, [](const Literal& literal) { return literal.bytes.empty(); });
  // Sorted by their first bytes, then cut into equal runs, one per bucket.
  std::vector<std::uint32_t> order(literals_.size());
  std::iota(order.begin(), order.end(), 0u);
  auto key = [&](std::uint32_t i) {
    const std::vector<ByteSet>& bytes = literals_[i].bytes;
    return std::array<unsigned, 2>{lowest(bytes[0]), bytes.size() > 1 ? lowest(bytes[1]) : 0u};
  };
  std::stable_sort(order.begin(), order.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
  const std::size_t per_bucket = (order.size() + kBuckets - 1) / kBuckets;
  std::map<unsigned, std::vector<std::uint32_t>> by_pair;
  for (std::size_t r = 0; r < order.size(); ++r) {
    const std::size_t bucket = r / per_bucket;
    const Literal& literal = literals_[order[r]];
    if (literal.bytes.size() == 1) singles_.push_back(order[r]);
    for (unsigned b0 = 0; b0 < 256; ++b0) {
      if (!literal.bytes[0][b0]) continue;
      for (unsigned b1 = 0; b1 < 256; ++b1) {
        if (literal.bytes.size() > 1 && !literal.bytes[1][b1]) continue;
        by_pair[b0 * 256 + b1].push_back(order[r]);
      }
    }
    if (literal.run_back) {
      for (unsigned b = 0; b < 256; ++b) in_run_[b] = in_run_[b] || literal.run[b];
    } else {
      max_lead_ = std::max(max_lead_, literal.lead);
    }
    const auto bit = static_cast<std::uint8_t>(1u << bucket);
    for (std::size_t k = 0; k < kFingerprint; ++k) {
      for (unsigned b = 0; b < 256; ++b) {
        // Past a short literal's end any byte will do.
        if (k < literal.bytes.size() && !literal.bytes[k][b]) continue;
        by_byte_[k][b] |= bit;
        low_[k][b & 0x0F] |= bit;
        high_[k][b >> 4] |= bit;
      }
    }
  }
  pairs_.assign(65536 / 64, 0);
  pair_begin_.push_back(0);
  for (const auto& [pair, list] : by_pair) {
    pairs_[pair / 64] |= std::uint64_t{1} << (pair % 64);
    pair_literals_.insert(pair_literals_.end(), list.begin(), list.end());
    pair_begin_.push_back(static_cast<std::uint32_t>(pair_literals_.size()));
  }
  std::uint32_t rank = 0;
  for (std::uint64_t word : pairs_) {
    pair_rank_.push_back(rank);
    rank += static_cast<std::uint32_t>(std::popcount(word));
  }
}

double LiteralSetSearch::candidate_rate() const {
  // Per bucket, the bytes each position lets through; the rates of the buckets add up.
  double rate = 0;
  for (std::size_t bucket = 0; bucket < kBuckets; ++bucket) {
    std::vector<ByteSet> passing(kFingerprint);
    for (std::size_t k = 0; k < kFingerprint; ++k) {
      for (unsigned b = 0; b < 256; ++b) {
        if ((low_[k][b & 0x0F] & high_[k][b >> 4]) & (1u << bucket)) passing[k].set(b);
      }
    }
    rate += factor_frequency(passing);
  }
  return std::min(rate, 1.0);
}

std::size_t LiteralSetSearch::confirm(const unsigned char* d, std::size_t n, std::size_t at,
                                      unsigned buckets, std::size_t from) const {
  // The exact tables first: the nibbles of different bytes of a bucket mix.
  for (std::size_t k = 0; k < kFingerprint && at + k < n; ++k) buckets &= by_byte_[k][d[at + k]];
  if (buckets == 0) return npos;
  const std::uint32_t* first = singles_.data();
  const std::uint32_t* last = first + singles_.size();
  if (at + 1 < n) {
    const unsigned pair = d[at] * 256u + d[at + 1];
    const std::uint64_t word = pairs_[pair / 64];
    const std::uint64_t below = (std::uint64_t{1} << (pair % 64)) - 1;
    if (!((word >> (pair % 64)) & 1)) return npos;
    const std::uint32_t r =
        pair_rank_[pair / 64] + static_cast<std::uint32_t>(std::popcount(word & below));
    first = pair_literals_.data() + pair_begin_[r];
    last = pair_literals_.data() + pair_begin_[r + 1];
  }
  std::size_t start = npos;
  for (; first != last; ++first) {
    const Literal& literal = literals_[*first];
    if (n - at < literal.bytes.size()) continue;
    bool holds = true;
    for (std::size_t k = 0; k < literal.bytes.size() && holds; ++k) {
      holds = literal.bytes[k][d[at + k]];
    }
    if (!holds) continue;
    std::size_t own = at - std::min(at - from, literal.lead);
    if (literal.run_back) {
      own = at;
      while (own > from && literal.run[d[own - 1]]) --own;
    }
    start = std::min(start, own);
  }
  return start;
}

std::size_t LiteralSetSearch::next_scalar(const unsigned char* d, std::size_t n, std::size_t p,
                                          std::size_t from, std::size_t* start) const {
  for (; p < n; ++p) {
    const unsigned buckets = by_byte_[0][d[p]];
    if (buckets == 0) continue;
    const std::size_t found = confirm(d, n, p, buckets, from);
    if (found != npos) {
      *start = found;
      return p;
    }
  }
  return npos;
}

std::size_t LiteralSetSearch::next(std::string_view text, std::size_t p, std::size_t from,
                                   std::size_t* start) const {
  const auto* d = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
#if defined(TOLMARK_LITERAL_SET_AVX2)
  if (level_ == SimdLevel::kAvx2) {
    const std::size_t found =
        scan_avx2(d, n, p, &low_[0][0], &high_[0][0], &p, [&](std::size_t at, unsigned buckets) {
          const std::size_t earliest = confirm(d, n, at, buckets, from);
          if (earliest == npos) return npos;
          *start = earliest;
          return at;
        });
    if (found != npos) return found;
  }
#endif
  return next_scalar(d, n, p, from, start);
}

std::size_t LiteralSetSearch::find(std::string_view text, std::size_t from, Cursor* cursor,
                                   std::size_t* hit) const {
  if (!cursor->searched || (cursor->hit != npos && cursor->hit < from)) {
    // The first occurrence, then the later ones that might allow an earlier start: one within
    // the longest lead of it, or one that runs back over every byte from it.
    const auto* d = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t best_hit = npos;
    std::size_t best = npos;
    std::size_t run_end = 0;  // the end of the run of run-back bytes from `best`
    std::size_t start = npos;
    for (std::size_t at = next(text, from, from, &start); at != npos;
         at = next(text, at + 1, from, &start)) {
      if (start < best) {
        best = start;
        best_hit = at;
        run_end = best;
        while (run_end < text.size() && in_run_[d[run_end]] && run_end - best < kMaxRun) {
          ++run_end;
        }
        if (run_end - best == kMaxRun) {
          // A run this long is not worth following: the walk starts where it is.
          best = best_hit = from;
          break;
        }
      }
      if (at - best >= max_lead_ && at >= run_end) break;
    }
    cursor->searched = true;
    cursor->hit = best_hit;
    cursor->start = best == npos ? npos : align_to_boundary(text, best);
  }
  if (cursor->hit == npos) return npos;
  *hit = cursor->hit;
  return std::max(from, cursor->start);
}

}  // namespace tolmark::regex
