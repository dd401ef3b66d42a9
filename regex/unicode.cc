// Unicode classes; see unicode.h. The tables come from regex/unicode/make_unicode_tables.cc.
#include "regex/unicode.h"

#include <algorithm>
#include <array>

#include "regex/unicode_tables.h"

namespace tolmark::regex {

namespace {

CharSet from_table(const unicode::CodePointRange* table, std::size_t size) {
  CharSet set;
  set.add_table(table, size);
  return set;
}

std::array<bool, 128> ascii_word_table() {
  std::array<bool, 128> table{};
  for (char32_t c = 0; c < 128; ++c) table[c] = word_chars().contains(c);
  return table;
}

}  // namespace

const CharSet& word_chars() {
  static const CharSet set = from_table(unicode::kWordRanges, unicode::kWordRangesSize);
  return set;
}

const CharSet& white_space_chars() {
  static const CharSet set = from_table(unicode::kWhiteSpaceRanges, unicode::kWhiteSpaceRangesSize);
  return set;
}

const CharSet& decimal_digit_chars() {
  static const CharSet set =
      from_table(unicode::kDecimalDigitRanges, unicode::kDecimalDigitRangesSize);
  return set;
}

const CharSet& any_but_newline_chars() {
  static const CharSet set = [] {
    CharSet s;
    s.add(U'\n');
    return s.negated();
  }();
  return set;
}

bool is_word_unit(char32_t unit) {
  static const std::array<bool, 128> ascii = ascii_word_table();
  if (unit < 128) return ascii[unit];
  if (unit > kMaxCodePoint) return false;  // invalid unit or end of text
  const unicode::CodePointRange* begin = unicode::kWordRanges;
  const unicode::CodePointRange* end = begin + unicode::kWordRangesSize;
  const auto* it = std::upper_bound(
      begin, end, unit, [](char32_t v, const unicode::CodePointRange& r) { return v < r.lo; });
  return it != begin && (it - 1)->hi >= unit;
}

}  // namespace tolmark::regex
