// The SIMD kernel of the start search (start_search.h): looks for a factor of up to four byte
// sets at consecutive offsets, 32 or 16 positions at a time. Each set is told by two tables of
// 16 entries, indexed by a byte's low and by its high nibble (one PSHUFB each): the byte is in
// the set when the two entries share a bit. A bit stands for a rectangle of the byte table, a
// few high nibbles times a few low nibbles, and a set is the union of up to eight of them:
// [0-9 A-Z 80-FF] is 3 x 0-9, 4 x 1-F, 5 x 0-A and 8-F x 0-F. A set that needs more is covered
// by a few wider rectangles, and then the tables answer a superset that the caller confirms.
//
// The wide kernels run where the processor has them (AVX2, else SSSE3, asked once at run
// time); the portable one reads the same tables a byte at a time. Thread-safe: pure functions
// over immutable tables. Tested by tests/regex/nibble_search_test.cc.
#ifndef TOLMARK_REGEX_NIBBLE_SEARCH_H_
#define TOLMARK_REGEX_NIBBLE_SEARCH_H_

#include <cstddef>
#include <string_view>
#include <vector>

#include "regex/required_bytes.h"

namespace tolmark::regex {

struct NibbleFactor {
  static constexpr std::size_t kMaxBytes = 4;

  std::size_t length = 0;  // bytes in the factor, 1 .. kMaxBytes
  // Test t looks at the byte offset[t] into the factor (the rarest set first, so that most
  // blocks are passed over after one test).
  std::size_t offset[kMaxBytes] = {};
  alignas(16) unsigned char lo[kMaxBytes][16] = {};
  alignas(16) unsigned char hi[kMaxBytes][16] = {};
  bool exact = true;  // the tables tell every set exactly: no candidate needs confirming

  bool passes(std::size_t t, unsigned char byte) const {
    return (lo[t][byte & 0x0F] & hi[t][byte >> 4]) != 0;
  }
};

// The tables of `sets` (1 .. kMaxBytes byte sets at consecutive offsets), tested in `order`
// (a permutation of their offsets).
NibbleFactor nibble_factor(const std::vector<ByteSet>& sets, const std::vector<std::size_t>& order);

enum class SimdLevel { kPortable, kSsse3, kAvx2 };
// The widest kernel this processor runs.
SimdLevel best_simd_level();

// The first p >= from with p + length <= n at which every byte passes its set's tables, or
// npos; with the kernel of `level` (at most best_simd_level()).
std::size_t find_nibble_candidate(const NibbleFactor& factor, const unsigned char* d, std::size_t n,
                                  std::size_t from, SimdLevel level);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_NIBBLE_SEARCH_H_
