// UTF-8 decoding for the pattern engine: text is cut into units, each either one well-formed
// UTF-8 sequence (a character) or one byte that is not part of one (an invalid unit).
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

namespace tolmark::regex {

inline constexpr char32_t kInvalidUnit = 0xFFFFFFFE;  // an invalid byte; never a code point
inline constexpr char32_t kEndOfText = 0xFFFFFFFF;    // past the last unit

struct Unit {
  char32_t value;      // code point, kInvalidUnit or kEndOfText
  std::uint32_t size;  // bytes taken: 1 to 4, or 0 at the end of the text
};

// Decodes the unit at byte `pos` (pos <= text.size()).
inline Unit decode_unit(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return {kEndOfText, 0};
  const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
  const std::size_t left = text.size() - pos;
  const unsigned b0 = p[0];
  if (b0 < 0x80) return {b0, 1};
  auto cont = [&](std::size_t i) { return i < left && (p[i] & 0xC0) == 0x80; };
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    if (cont(1)) return {((b0 & 0x1Fu) << 6) | (p[1] & 0x3Fu), 2};
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    if (cont(1) && cont(2)) {
      const char32_t c = ((b0 & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
      if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) return {c, 3};
    }
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    if (cont(1) && cont(2) && cont(3)) {
      const char32_t c =
          ((b0 & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
      if (c >= 0x10000 && c <= 0x10FFFF) return {c, 4};
    }
  }
  return {kInvalidUnit, 1};
}

// The unit that ends at byte `pos`, or {kEndOfText, 0} at the start of the text. `pos` must be
// a unit boundary (see align_to_boundary).
inline Unit prev_unit(std::string_view text, std::size_t pos) {
  if (pos == 0) return {kEndOfText, 0};
  for (std::size_t k = 1; k <= 4 && k <= pos; ++k) {
    const auto b = static_cast<unsigned char>(text[pos - k]);
    if ((b & 0xC0) == 0x80) continue;  // continuation byte: look further back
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
    const auto b = static_cast<unsigned char>(text[pos - k]);
    if ((b & 0xC0) == 0x80) continue;
    const Unit u = decode_unit(text, pos - k);
    if (u.size > k) return pos - k + u.size;
    break;
  }
  return pos;
}

// Appends the UTF-8 form of code point `c` to `out`.
inline void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_UTF8_H_
