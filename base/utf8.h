// The project's one UTF-8 codec. Well-formed means Unicode's table of well-formed byte
// sequences: shortest form only, no surrogates (U+D800..U+DFFF), nothing above U+10FFFF.
//
// Callers differ in how they cut text that is not well-formed, so decoding takes a policy:
// - kEachByte: every byte that does not start a well-formed character is a piece of its own.
//   The pattern engine, the upper-case mapping and the file-name checks want this: no byte is
//   ever swallowed by a broken sequence in front of it.
// - kMaximalSubpart: the longest start of a well-formed sequence (for example E0 A0 before a
//   non-continuation byte) is one piece, and the byte that cannot continue it is left for the
//   next step. This is Unicode's recommended practice for replacing ill-formed pieces with
//   U+FFFD, which the clipboard preview does.
//
// The decoder is inline because the pattern engine calls it for every character it scans.
// Thread-safe: pure functions. Tested by tests/base/utf8_test.cc.
#ifndef TOLMARK_BASE_UTF8_H_
#define TOLMARK_BASE_UTF8_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tolmark::base {

// The code point of a piece that is not a well-formed character; no code point has this value.
inline constexpr char32_t kIllFormedUtf8 = 0xFFFFFFFE;

enum class IllFormedUtf8 { kEachByte, kMaximalSubpart };

struct Utf8Char {
  char32_t code_point;   // the scalar value, or kIllFormedUtf8
  std::uint32_t length;  // bytes taken from the front of the text, 1 to 4

  bool well_formed() const { return code_point != kIllFormedUtf8; }
};

inline bool is_utf8_continuation(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Decodes the character at the front of `text`, which must not be empty.
inline Utf8Char decode_utf8_char(std::string_view text,
                                 IllFormedUtf8 policy = IllFormedUtf8::kEachByte) {
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned lead = p[0];
  if (lead < 0x80) return {lead, 1};
  std::uint32_t length;
  char32_t code_point;
  unsigned low = 0x80;  // the range the second byte must fall in
  unsigned high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;   // shorter forms exist
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0) low = 0x90;   // shorter forms exist
    if (lead == 0xF4) high = 0x8F;  // above U+10FFFF
  } else {
    return {kIllFormedUtf8, 1};
  }
  for (std::uint32_t i = 1; i < length; ++i) {
    if (i >= text.size() || p[i] < low || p[i] > high) {
      return {kIllFormedUtf8, policy == IllFormedUtf8::kMaximalSubpart ? i : 1};
    }
    code_point = (code_point << 6) | (p[i] & 0x3Fu);
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, length};
}

// Appends the UTF-8 form of `code_point` to `out`. A surrogate gets the three-byte form, which
// is not well-formed UTF-8: the Windows command line relies on that to turn a lone surrogate
// into the invalid-UTF-8 error.
void append_utf8(char32_t code_point, std::string& out);

// True when all of `bytes` is well-formed UTF-8.
bool is_valid_utf8(std::string_view bytes);

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_UTF8_H_
