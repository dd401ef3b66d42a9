// See nibble_search.h.
#include "regex/nibble_search.h"

#include <bit>
#include <cstdint>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define TOLMARK_NIBBLE_SEARCH_X86 1
#endif

#include "base/cpu_features.h"

namespace tolmark::regex {

namespace {

constexpr std::size_t kMaxRectangles = 8;  // one bit of a table entry each

// High nibbles times low nibbles, a bit each.
struct Rectangle {
  std::uint16_t highs = 0;
  std::uint16_t lows = 0;
  int area() const { return std::popcount(highs) * std::popcount(lows); }
};

// The rectangles whose union is `set`: one per distinct row of low nibbles, shared by the high
// nibbles that have it. Past kMaxRectangles, the two whose union adds the fewest bytes are
// merged, and the union is then a superset (`*exact` false).
std::vector<Rectangle> rectangles_of(const ByteSet& set, bool* exact) {
  std::vector<Rectangle> rectangles;
  for (unsigned h = 0; h < 16; ++h) {
    std::uint16_t lows = 0;
    for (unsigned l = 0; l < 16; ++l) {
      if (set[h * 16 + l]) lows = static_cast<std::uint16_t>(lows | (1u << l));
    }
    if (lows == 0) continue;
    bool shared = false;
    for (Rectangle& r : rectangles) {
      if (r.lows == lows) {
        r.highs = static_cast<std::uint16_t>(r.highs | (1u << h));
        shared = true;
        break;
      }
    }
    if (!shared) rectangles.push_back(Rectangle{static_cast<std::uint16_t>(1u << h), lows});
  }
  while (rectangles.size() > kMaxRectangles) {
    *exact = false;
    std::size_t best_a = 0;
    std::size_t best_b = 1;
    int best_extra = 1 << 30;
    for (std::size_t a = 0; a < rectangles.size(); ++a) {
      for (std::size_t b = a + 1; b < rectangles.size(); ++b) {
        const Rectangle merged{
            static_cast<std::uint16_t>(rectangles[a].highs | rectangles[b].highs),
            static_cast<std::uint16_t>(rectangles[a].lows | rectangles[b].lows)};
        const int extra = merged.area() - rectangles[a].area() - rectangles[b].area();
        if (extra < best_extra) {
          best_extra = extra;
          best_a = a;
          best_b = b;
        }
      }
    }
    rectangles[best_a].highs =
        static_cast<std::uint16_t>(rectangles[best_a].highs | rectangles[best_b].highs);
    rectangles[best_a].lows =
        static_cast<std::uint16_t>(rectangles[best_a].lows | rectangles[best_b].lows);
    rectangles.erase(rectangles.begin() + static_cast<std::ptrdiff_t>(best_b));
  }
  return rectangles;
}

bool passes_all(const NibbleFactor& f, std::size_t length, const unsigned char* at) {
  for (std::size_t t = 0; t < length; ++t) {
    if (!f.passes(t, at[f.offset[t]])) return false;
  }
  return true;
}

#if defined(TOLMARK_NIBBLE_SEARCH_X86)
// Whether a block's tests all run before the one branch on their result. A short factor's
// rarest set alone ends most blocks (an "@"), and a branch taken that rarely costs nothing;
// but a set of three or four common bytes, like the digits on source code, passes in a block
// about as often as not, and a branch on it is mispredicted more than the remaining tests
// cost (measured on the source-code corpus).
template <std::size_t kLength>
constexpr bool kBranchless = kLength >= 3;

// All ones in the lanes whose byte fails the test, whose tables are `lo` and `hi`.
__attribute__((target("avx2"), always_inline)) inline __m256i fails_avx2(const unsigned char* at,
                                                                         __m256i lo, __m256i hi) {
  const __m256i nibble = _mm256_set1_epi8(0x0F);
  const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
  const __m256i low = _mm256_shuffle_epi8(lo, _mm256_and_si256(v, nibble));
  const __m256i high = _mm256_shuffle_epi8(hi, _mm256_and_si256(_mm256_srli_epi16(v, 4), nibble));
  return _mm256_cmpeq_epi8(_mm256_and_si256(low, high), _mm256_setzero_si256());
}

// 32 positions at a time; the first candidate (`*found`), or the position where too few bytes
// are left for a block.
template <std::size_t kLength>
__attribute__((target("avx2"))) std::size_t find_avx2(const NibbleFactor& f, const unsigned char* d,
                                                      std::size_t n, std::size_t p, bool* found) {
  __m256i lo[kLength];
  __m256i hi[kLength];
  for (std::size_t t = 0; t < kLength; ++t) {
    lo[t] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(f.lo[t])));
    hi[t] = _mm256_broadcastsi128_si256(_mm_load_si128(reinterpret_cast<const __m128i*>(f.hi[t])));
  }
  while (p + kLength - 1 + 32 <= n) {  // bytes p .. p + kLength - 1 + 31 are read
    __m256i miss = fails_avx2(d + p + f.offset[0], lo[0], hi[0]);
    if (kBranchless<kLength> || static_cast<unsigned>(_mm256_movemask_epi8(miss)) != 0xFFFFFFFFu) {
      for (std::size_t t = 1; t < kLength; ++t) {
        miss = _mm256_or_si256(miss, fails_avx2(d + p + f.offset[t], lo[t], hi[t]));
      }
      const unsigned pass = ~static_cast<unsigned>(_mm256_movemask_epi8(miss));
      if (pass != 0) {
        *found = true;
        return p + static_cast<std::size_t>(std::countr_zero(pass));
      }
    }
    p += 32;
  }
  *found = false;
  return p;
}

__attribute__((target("ssse3"), always_inline)) inline __m128i fails_ssse3(const unsigned char* at,
                                                                           __m128i lo, __m128i hi) {
  const __m128i nibble = _mm_set1_epi8(0x0F);
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  const __m128i low = _mm_shuffle_epi8(lo, _mm_and_si128(v, nibble));
  const __m128i high = _mm_shuffle_epi8(hi, _mm_and_si128(_mm_srli_epi16(v, 4), nibble));
  return _mm_cmpeq_epi8(_mm_and_si128(low, high), _mm_setzero_si128());
}

// The same, 16 positions at a time.
template <std::size_t kLength>
__attribute__((target("ssse3"))) std::size_t find_ssse3(const NibbleFactor& f,
                                                        const unsigned char* d, std::size_t n,
                                                        std::size_t p, bool* found) {
  __m128i lo[kLength];
  __m128i hi[kLength];
  for (std::size_t t = 0; t < kLength; ++t) {
    lo[t] = _mm_load_si128(reinterpret_cast<const __m128i*>(f.lo[t]));
    hi[t] = _mm_load_si128(reinterpret_cast<const __m128i*>(f.hi[t]));
  }
  while (p + kLength - 1 + 16 <= n) {
    __m128i miss = fails_ssse3(d + p + f.offset[0], lo[0], hi[0]);
    if (kBranchless<kLength> || static_cast<unsigned>(_mm_movemask_epi8(miss)) != 0xFFFFu) {
      for (std::size_t t = 1; t < kLength; ++t) {
        miss = _mm_or_si128(miss, fails_ssse3(d + p + f.offset[t], lo[t], hi[t]));
      }
      const unsigned pass = ~static_cast<unsigned>(_mm_movemask_epi8(miss)) & 0xFFFFu;
      if (pass != 0) {
        *found = true;
        return p + static_cast<std::size_t>(std::countr_zero(pass));
      }
    }
    p += 16;
  }
  *found = false;
  return p;
}
#endif

// The loop specialised by the factor's length: the tests unrolled, the tables in registers.
template <std::size_t kLength>
std::size_t find_candidate(const NibbleFactor& f, const unsigned char* d, std::size_t n,
                           std::size_t p, SimdLevel level) {
#if defined(TOLMARK_NIBBLE_SEARCH_X86)
  bool found = false;
  if (level == SimdLevel::kAvx2) {
    p = find_avx2<kLength>(f, d, n, p, &found);
    if (found) return p;
  }
  if (level != SimdLevel::kPortable) {
    p = find_ssse3<kLength>(f, d, n, p, &found);
    if (found) return p;
  }
#else
  (void)level;
#endif
  for (; p + kLength <= n; ++p) {
    if (passes_all(f, kLength, d + p)) return p;
  }
  return std::string_view::npos;
}

}  // namespace

NibbleFactor nibble_factor(const std::vector<ByteSet>& sets,
                           const std::vector<std::size_t>& order) {
  NibbleFactor f;
  f.length = sets.size();
  for (std::size_t t = 0; t < order.size(); ++t) {
    f.offset[t] = order[t];
    const std::vector<Rectangle> rectangles = rectangles_of(sets[order[t]], &f.exact);
    for (std::size_t r = 0; r < rectangles.size(); ++r) {
      const auto bit = static_cast<unsigned char>(1u << r);
      for (unsigned x = 0; x < 16; ++x) {
        if ((rectangles[r].lows >> x) & 1)
          f.lo[t][x] = static_cast<unsigned char>(f.lo[t][x] | bit);
        if ((rectangles[r].highs >> x) & 1) {
          f.hi[t][x] = static_cast<unsigned char>(f.hi[t][x] | bit);
        }
      }
    }
  }
  return f;
}

SimdLevel best_simd_level() {
#if defined(TOLMARK_NIBBLE_SEARCH_X86)
  static const SimdLevel level = [] {
    __builtin_cpu_init();
    if (base::cpu_has_avx2()) return SimdLevel::kAvx2;
    if (__builtin_cpu_supports("ssse3")) return SimdLevel::kSsse3;
    return SimdLevel::kPortable;
  }();
  return level;
#else
  return SimdLevel::kPortable;
#endif
}

std::size_t find_nibble_candidate(const NibbleFactor& factor, const unsigned char* d, std::size_t n,
                                  std::size_t from, SimdLevel level) {
  switch (factor.length) {
    case 1:
      return find_candidate<1>(factor, d, n, from, level);
    case 2:
      return find_candidate<2>(factor, d, n, from, level);
    case 3:
      return find_candidate<3>(factor, d, n, from, level);
    case 4:
      return find_candidate<4>(factor, d, n, from, level);
    default:
      return std::string_view::npos;
  }
}

}  // namespace tolmark::regex
