// Unicode classes; see unicode.h. The tables come from regex/unicode/make_unicode_tables.cc.
#include "regex/unicode.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "regex/unicode_tables.h"

namespace tolmark::regex {

namespace {

CharSet from_table(const unicode::CodePointRange* table, std::size_t size) {
  CharSet set;
  set.add_table(table, size);
  return set;
}

// Whether each code point of the Basic Multilingual Plane is a word character, a bit each
// (8 KiB): text in other scripts asks at nearly every character, where a search of the ranges
// would cost about ten unpredictable branches.
using BmpBits = std::array<std::uint64_t, 0x10000 / 64>;

BmpBits bmp_word_bits() {
  BmpBits bits{};
  for (std::size_t i = 0; i < unicode::kWordRangesSize; ++i) {
    const unicode::CodePointRange& range = unicode::kWordRanges[i];
    const char32_t hi = std::min<char32_t>(range.hi, 0xFFFF);
    for (char32_t c = range.lo; c <= hi;) {
      if (c % 64 == 0 && hi - c >= 63) {
        bits[c / 64] = ~std::uint64_t{0};
        c += 64;
      } else {
        bits[c / 64] |= std::uint64_t{1} << (c % 64);
        ++c;
      }
    }
  }
  return bits;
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

bool is_non_ascii_word_unit(char32_t unit) {
  static const BmpBits bmp = bmp_word_bits();
  if (unit < 0x10000) return (bmp[unit / 64] >> (unit % 64)) & 1;
  if (unit > kMaxCodePoint) return false;  // invalid unit or end of text
  const unicode::CodePointRange* begin = unicode::kWordRanges;
  const unicode::CodePointRange* end = begin + unicode::kWordRangesSize;
  const auto* it = std::upper_bound(
      begin, end, unit, [](char32_t v, const unicode::CodePointRange& r) { return v < r.lo; });
  return it != begin && (it - 1)->hi >= unit;
}

}  // namespace tolmark::regex
