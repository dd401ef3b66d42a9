// Unicode classes of the pattern engine, read from the build-time generated tables.
// Thread-safe: the sets are built once on first use and immutable afterwards.
#ifndef TOLMARK_REGEX_UNICODE_H_
#define TOLMARK_REGEX_UNICODE_H_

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
// word characters. Fast for ASCII.
bool is_word_unit(char32_t unit);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_UNICODE_H_
