#include "updater/printable.h"

namespace tolmark::updater {
namespace {

void append_escape(std::string& out, unsigned code) {
  static constexpr char kDigits[] = "0123456789abcdef";
  switch (code) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      out += "\\u{";
      int shift = 28;
      while (shift > 0 && (code >> shift) == 0) shift -= 4;
      for (; shift >= 0; shift -= 4) out += kDigits[(code >> shift) & 0x0f];
      out += '}';
    }
  }
}

// The code point of a bidirectional formatting character (U+061C, U+200E, U+200F, U+202A to
// U+202E, U+2066 to U+2069) at the start of `rest`, or 0. Those reorder what a terminal shows,
// so a version or address could make a line read differently from its bytes.
unsigned bidi_control_at(std::string_view rest) {
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(rest[i]); };
  if (rest.size() >= 2 && byte(0) == 0xD8 && byte(1) == 0x9C) return 0x061C;
  if (rest.size() < 3 || byte(0) != 0xE2) return 0;
  const unsigned code = 0x2000 | ((byte(1) & 0x3fu) << 6) | (byte(2) & 0x3fu);
  if ((byte(1) & 0xc0) != 0x80 || (byte(2) & 0xc0) != 0x80) return 0;
  if (code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
      (code >= 0x2066 && code <= 0x2069)) {
    return code;
  }
  return 0;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    auto byte = static_cast<unsigned char>(text[i]);
    if (byte < 0x20 || byte == 0x7f) {
      append_escape(out, byte);
    } else if (byte == 0xC2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
      append_escape(out, static_cast<unsigned char>(text[++i]));  // U+0080 to U+009F
    } else if (unsigned bidi = bidi_control_at(text.substr(i))) {
      append_escape(out, bidi);
      i += bidi < 0x800 ? 1 : 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tolmark::updater
