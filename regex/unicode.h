// Unicode classes of the pattern engine, read from the build-time generated tables.
// Thread-safe: the sets are built once on first use and immutable afterwards.
#ifndef TOLMARK_REGEX_UNICODE_H_
#define TOLMARK_REGEX_UNICODE_H_

#include <cstdint>

#include "regex/char_set.h"

namespace tolmark::regex {

// \w and the word characters of \b: Alphabetic, Mn, Mc, Me, Nd, Pc, Join_Control.
const CharSet& word_chars();
// \s: White_Space.
const CharSet& white_space_chars();
// \d: general category Nd.
const CharSet& decimal_digit_chars();
// `.`: every code point but line feed.
const CharSet& any_but_newline_chars();

// Word-character test for \b on one decoded unit; invalid units and the text ends are not
// word characters. ASCII is answered inline (the line walk asks at every stop): its word
// characters are the letters, the digits and "_".
bool is_non_ascii_word_unit(char32_t unit);
inline bool is_word_unit(char32_t unit) {
  constexpr std::uint64_t kAsciiWord[2] = {0x03FF000000000000u, 0x07FFFFFE87FFFFFEu};
  if (unit < 128) return (kAsciiWord[unit >> 6] >> (unit & 63)) & 1;
  return is_non_ascii_word_unit(unit);
}

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_UNICODE_H_
