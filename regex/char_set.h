// A set of code points as sorted, disjoint, non-adjacent ranges: the value the parser builds
// for literals under (?i), bracket classes, `.`, \d, \s, \w and their negations.
//
// Negation is taken over all code points 0 to U+10FFFF; surrogates never appear in decoded
// text, so including them is harmless. Invalid units (see utf8.h) are in no set.
// Not thread-safe to mutate; const use is safe. Tested through tests/regex/parse_test.cc.
#ifndef TOLMARK_REGEX_CHAR_SET_H_
#define TOLMARK_REGEX_CHAR_SET_H_

#include <cstddef>
#include <vector>

#include "regex/unicode_tables.h"

namespace tolmark::regex {

inline constexpr char32_t kMaxCodePoint = 0x10FFFF;

class CharSet {
 public:
  using Range = unicode::CodePointRange;

  void add(char32_t lo, char32_t hi);
  void add(char32_t c) { add(c, c); }
  void add_set(const CharSet& other);
  void add_table(const unicode::CodePointRange* table, std::size_t size);
  // Adds every member of the simple case-folding orbit of each member.
  void add_case_orbits();
  // The complement over 0..U+10FFFF.
  CharSet negated() const;

  bool contains(char32_t c) const;
  // Whether every code point of [lo, hi] is a member.
  bool contains_range(char32_t lo, char32_t hi) const;
  bool empty() const { return ranges_.empty(); }
  // Sorted, disjoint and non-adjacent.
  const std::vector<Range>& ranges() const { return ranges_; }

  bool operator==(const CharSet& other) const;

 private:
  std::vector<Range> ranges_;  // kept canonical after every mutation
};

// The simple case-folding orbit of `c` (c itself included), sorted.
std::vector<char32_t> case_orbit(char32_t c);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_CHAR_SET_H_
