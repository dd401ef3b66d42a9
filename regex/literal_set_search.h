// Search for the next place where one of many short literals begins: the start search of a set
// whose patterns begin with keywords ("(?i)(password|passwd|pwd)", "ghp_", "AKIA", ...) too
// many and too varied for a factor shared by all (start_search.h). Each literal is one to four
// byte sets (a case-folded letter is two bytes) and carries the lead its pattern allows: a
// match begins at most that many bytes before the literal, or (run back) somewhere in the run
// of the bytes its pattern allows there that ends at the literal. A later occurrence may allow
// an earlier start than the first one: the search goes on while one could, past the first
// occurrence by the longest lead, and to the end of the run of run-back bytes after the start.
//
// The literals are spread over eight buckets, and each of the first three positions has, per
// bucket, a table of the low and of the high nibbles its bytes may have. With AVX2, 32
// positions are tested at once: each position's bytes look up their nibbles (one shuffle per
// nibble and position) and the tables' bits are and-ed, leaving the buckets whose literals
// might begin there; those few places are confirmed byte by byte. Without AVX2 the same
// buckets come from a table per byte, one position at a time.
//
// Immutable after construction; thread-safe. A walk keeps its own Cursor. Tested by
// tests/regex/start_anchor_test.cc.
#ifndef TOLMARK_REGEX_LITERAL_SET_SEARCH_H_
#define TOLMARK_REGEX_LITERAL_SET_SEARCH_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "regex/nibble_search.h"
#include "regex/required_bytes.h"

namespace tolmark::regex {

class LiteralSetSearch {
 public:
  static constexpr std::size_t npos = std::string_view::npos;
  static constexpr std::size_t kBuckets = 8;
  static constexpr std::size_t kFingerprint = 3;  // positions the nibble tables test

  struct Literal {
    std::vector<ByteSet> bytes;  // 1 .. 4 byte sets at consecutive offsets
    std::size_t lead = 0;        // a match begins at most this far before the literal
    bool run_back = false;       // or anywhere in the run of `run` bytes that ends at it
    ByteSet run;
  };

  // What a walk has learnt: the earliest start the literals at or after some earlier position
  // allow, and the occurrence that allows it. It stays true while the walk has not passed it.
  struct Cursor {
    bool searched = false;
    std::size_t hit = npos;
    std::size_t start = npos;
  };

  LiteralSetSearch() = default;  // disabled
  explicit LiteralSetSearch(std::vector<Literal> literals);

  bool enabled() const { return !literals_.empty(); }
  // For tests: searches with the kernel of `level` (at most best_simd_level()); below AVX2, the
  // table per byte.
  void use_simd_level(SimdLevel level) { level_ = level; }
  // A guess of the share of the places of ordinary text that the nibble tables let through to
  // be confirmed byte by byte (from byte_frequency_rank): what decides whether the search pays.
  double candidate_rate() const;
  // Smallest p >= from at which a match may begin, or npos; `from` is a unit boundary and so is
  // the answer. `*hit` is set to the literal's occurrence that allows it: asked again from any
  // position up to that occurrence, find() answers that position itself.
  std::size_t find(std::string_view text, std::size_t from, Cursor* cursor, std::size_t* hit) const;
  // The first place at or after `p` where a literal begins, or npos; `*start` is the earliest
  // start, not before `from`, the literals that begin there allow.
  std::size_t next(std::string_view text, std::size_t p, std::size_t from,
                   std::size_t* start) const;

 private:
  // The earliest start, not before `from`, that the literals of `buckets` beginning at `at`
  // allow, or npos when none begins there.
  std::size_t confirm(const unsigned char* d, std::size_t n, std::size_t at, unsigned buckets,
                      std::size_t from) const;
  std::size_t next_scalar(const unsigned char* d, std::size_t n, std::size_t p, std::size_t from,
                          std::size_t* start) const;

  std::vector<Literal> literals_;
  SimdLevel level_ = best_simd_level();  // not AVX2 where 32-byte vectors may be misaligned
  std::size_t max_lead_ = 0;
  std::array<bool, 256> in_run_{};  // the union of the run-back literals' runs
  // Per fingerprint position: the buckets whose literals may hold each byte there (exact), and
  // the buckets by low and high nibble (what the shuffles look up).
  std::array<std::array<std::uint8_t, 256>, kFingerprint> by_byte_{};
  // Exact, for the places the tables leave: which first two bytes some literal may begin with
  // (bit b0 * 256 + b1), and the literals that may begin with each of those pairs, listed in
  // the order of the pairs: the list of the pair with rank r (the set bits before it) is
  // pair_literals_[pair_begin_[r] .. pair_begin_[r + 1]).
  std::vector<std::uint64_t> pairs_;
  std::vector<std::uint32_t> pair_rank_;  // set bits in the words before each word of pairs_
  std::vector<std::uint32_t> pair_begin_;
  std::vector<std::uint32_t> pair_literals_;
  std::vector<std::uint32_t> singles_;  // the literals of one byte, for the text's last byte
  alignas(16) std::uint8_t low_[kFingerprint][16] = {};
  alignas(16) std::uint8_t high_[kFingerprint][16] = {};
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_LITERAL_SET_SEARCH_H_
