// UTF-8 decoding for the pattern engine (on top of base/utf8.h): text is cut into units, each
// either one well-formed UTF-8 sequence (a character) or one byte that is not part of one (an
// invalid unit).
//
// Policy for invalid UTF-8: every byte that does not begin a well-formed sequence (Unicode
// Table 3-7: no overlongs, no surrogates, nothing above U+10FFFF) is a unit of its own with
// the value kInvalidUnit. No literal or class matches it (not `.`, not a negated class) and it
// is not a word character, so a non-empty match never contains an invalid byte and never
// begins or ends inside a byte sequence. Well-formed UTF-8 is self-synchronising, so decoding
// forward from any unit boundary and decoding backward from it (prev_unit) agree.
//
// Thread-safe: pure functions. Tested by tests/regex/semantics_test.cc (invalid UTF-8 rows).
#ifndef TOLMARK_REGEX_UTF8_H_
#define TOLMARK_REGEX_UTF8_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/utf8.h"

namespace tolmark::regex {

inline constexpr char32_t kInvalidUnit = base::kIllFormedUtf8;  // an invalid byte
inline constexpr char32_t kEndOfText = 0xFFFFFFFF;              // past the last unit

struct Unit {
  char32_t value;      // code point, kInvalidUnit or kEndOfText
  std::uint32_t size;  // bytes taken: 1 to 4, or 0 at the end of the text
};

// Calls `add(byte)` for each byte that starts the UTF-8 encoding of a code point in lo..hi: the
// first bytes a class over that range can begin with, which the prefilter and the required-byte
// analysis both need.
template <typename Add>
void for_each_lead_byte(char32_t lo, char32_t hi, Add add) {
  struct Segment {
    char32_t first, last, shift, tag;
  };
  static constexpr Segment kSegments[] = {{0x00, 0x7F, 0, 0x00},
                                          {0x80, 0x7FF, 6, 0xC0},
                                          {0x800, 0xFFFF, 12, 0xE0},
                                          {0x10000, 0x10FFFF, 18, 0xF0}};
  for (const Segment& s : kSegments) {
    const char32_t a = lo > s.first ? lo : s.first;
    const char32_t b = hi < s.last ? hi : s.last;
    if (a > b) continue;
    for (char32_t lead = a >> s.shift; lead <= (b >> s.shift); ++lead) {
      add(static_cast<unsigned char>(s.tag | lead));
    }
  }
}

// Decodes the unit at byte `pos` (pos <= text.size()).
inline Unit decode_unit(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {kEndOfText, 0};
  const base::Utf8Char c = base::decode_utf8_char(text.substr(pos), base::IllFormedUtf8::kEachByte);
  return {c.code_point, c.length};
}

// The unit that ends at byte `pos`, or {kEndOfText, 0} at the start of the text. `pos` must be
// a unit boundary (see align_to_boundary).
inline Unit prev_unit(std::string_view text, std::size_t pos) {
  if (pos == 0) return {kEndOfText, 0};
  for (std::size_t k = 1; k <= 4 && k <= pos; ++k) {
    if (base::is_utf8_continuation(text[pos - k])) continue;  // look further back
    const Unit u = decode_unit(text, pos - k);
    if (u.size == k) return u;
    break;
  }
  return {kInvalidUnit, 1};
}

// Moves `pos` forward to the end of the well-formed character it falls inside, if any, so
// that a search never starts inside a character.
inline std::size_t align_to_boundary(std::string_view text, std::size_t pos) {
  for (std::size_t k = 1; k <= 3 && k <= pos && pos < text.size(); ++k) {
    if (base::is_utf8_continuation(text[pos - k])) continue;
    const Unit u = decode_unit(text, pos - k);
    if (u.size > k) return pos - k + u.size;
    break;
  }
  return pos;
}

using base::append_utf8;

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_UTF8_H_
