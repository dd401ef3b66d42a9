// The union of a RegexSet's patterns in the form the lazy DFA (lazy_dfa.h) runs: one
// instruction list, the alphabet cut into unit classes, and a skip search for where a match
// may begin. Private to regex/. Immutable after build_set_program(); shared by threads.
//
// Unit classes. Two units (code points, or the invalid unit of utf8.h) are in the same class
// when every consuming instruction of every pattern accepts both or neither and both are, or
// both are not, word characters: the DFA cannot tell them apart, so it runs over class
// numbers. ASCII bytes find their class in a 256-entry table whose line feed, carriage return
// and non-ASCII entries name an extra column that is never filled (the DFA leaves its fast
// loop there and decides by hand); other code points through a two-level table over the
// Basic Multilingual Plane and a binary search beyond it.
#ifndef TOLMARK_REGEX_SET_PROGRAM_H_
#define TOLMARK_REGEX_SET_PROGRAM_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "regex/byte_set_search.h"
#include "regex/pair_search.h"
#include "regex/program.h"
#include "regex/start_search.h"

namespace tolmark::regex {

struct SetProgram {
  std::uint64_t id = 0;  // unique among the sets of this process (ties caches to their set)

  // The patterns' instructions one after another, jump targets moved; kClass's x indexes
  // `accepts` rows of the instruction itself, not a class list.
  std::vector<Inst> insts;
  std::vector<std::uint32_t> starts;         // first instruction of each pattern
  std::vector<std::uint32_t> pattern_of_pc;  // the pattern each instruction belongs to
  std::uint32_t states_per_pc = 1;           // loop states a closure path can be in (program.h)

  // Unit classes: class_count real classes, then the extra "decide by hand" column.
  std::uint32_t class_count = 0;
  std::vector<std::uint8_t> class_is_word;       // per class
  std::array<std::uint16_t, 256> byte_column{};  // fast-loop column of each byte
  std::array<std::uint16_t, 128> ascii_class{};  // the real class of each ASCII byte
  std::uint16_t invalid_class = 0;               // class of an invalid unit
  std::array<std::uint32_t, 256> bmp_block{};    // class | kBlockTable flag + table index
  std::vector<std::uint16_t> bmp_tables;         // 256 classes per mixed block
  std::vector<char32_t> interval_lo;             // classes of code points >= 0x10000:
  std::vector<std::uint16_t> interval_class;     //   sorted interval starts and classes
  static constexpr std::uint32_t kBlockTable = 0x80000000u;

  // accepts[accept_row[pc] * accept_words + k / 64] bit k: consuming instruction pc accepts
  // class k. Instructions of the same set share a row.
  std::vector<std::uint32_t> accept_row;
  std::vector<std::uint64_t> accepts;
  std::size_t accept_words = 0;

  // Where a match may begin (every pattern has a literal prefix); empty: anywhere.
  PairSearch skip;
  // Otherwise, where a match may begin by the bytes every match holds near its start
  // (start_search.h); disabled when some pattern has none or they are too common.
  StartSearch start;
  // Bytes one of which every match of every pattern holds (required_bytes.h): a line without
  // them cannot match. Disabled when some pattern has no such set, or when the set is so
  // common that looking for it would cost more than it saves.
  ByteSetSearch line_filter;

  // False when the DFA cannot be built (too many unit classes); the set then searches
  // pattern by pattern.
  bool usable = false;

  // Whether the DFA may leave the start state for a search of where a match may begin.
  bool skips() const { return skip.enabled() || start.enabled(); }

  std::uint16_t class_of(char32_t unit) const {
    if (unit < 0x10000) {
      const std::uint32_t block = bmp_block[unit >> 8];
      if (!(block & kBlockTable)) return static_cast<std::uint16_t>(block);
      return bmp_tables[((block & ~kBlockTable) << 8) | (unit & 0xFF)];
    }
    return class_of_high(unit);
  }
  std::uint16_t class_of_high(char32_t unit) const;
  bool accepts_class(std::uint32_t pc, std::uint32_t cls) const {
    return (accepts[accept_row[pc] * accept_words + cls / 64] >> (cls % 64)) & 1;
  }
};

// Builds the union of `programs`, in pattern order. Without `searches`, `skip`, `start` and
// `line_filter` stay disabled (a program that only tells which patterns match a line).
SetProgram build_set_program(const std::vector<const Program*>& programs, bool searches = true);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_SET_PROGRAM_H_
