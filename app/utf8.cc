/*
 * Checks and decodes UTF-8. Both walks use sequence_length, whose lead ranges already reject C0,
 * C1 and F5 to FF as well as bare continuation bytes; the 3- and 4-byte checks catch the remaining
 * bad forms.
 */
#include "app/utf8.h"

namespace tolmark::app {
namespace {

// Number of bytes of the sequence led by `lead`, or 0 for a byte that cannot lead one.
std::size_t sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only encode values below 0x80, which is an overlong form.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = sequence_length(lead);
    // Catches a sequence cut off at the end; the subtraction cannot wrap because i < size.
    if (length == 0 || length > bytes.size() - i) return false;
    for (std::size_t k = 1; k < length; ++k) {
      if (!is_continuation(static_cast<unsigned char>(bytes[i + k]))) return false;
    }
    if (length >= 3) {
      const auto second = static_cast<unsigned char>(bytes[i + 1]);
      // Reject overlong forms, surrogates (U+D800..U+DFFF) and values above U+10FFFF.
      if (lead == 0xE0 && second < 0xA0) return false;
      if (lead == 0xED && second > 0x9F) return false;
      if (lead == 0xF0 && second < 0x90) return false;
      if (lead == 0xF4 && second > 0x8F) return false;
    }
    i += length;
  }
  return true;
}

std::size_t first_scalar_length(std::string_view valid) {
  // An empty view gives 1, not 0.
  if (valid.empty()) return 1;
  return sequence_length(static_cast<unsigned char>(valid[0]));
}

std::vector<char32_t> decode_utf8(std::string_view valid) {
  std::vector<char32_t> scalars;
  // The byte count is an upper bound, since each scalar takes at least one byte.
  scalars.reserve(valid.size());
  std::size_t i = 0;
  while (i < valid.size()) {
    const auto lead = static_cast<unsigned char>(valid[i]);
    const std::size_t length = sequence_length(lead);
    // 0x7F >> length keeps the lead's payload bits. For C3 A9: C3 & 0x1F = 3, and (3 << 6) | 0x29
    // = 0xE9.
    char32_t value = length == 1 ? lead : (lead & (0x7F >> length));
    for (std::size_t k = 1; k < length; ++k) {
      value = (value << 6) | (static_cast<unsigned char>(valid[i + k]) & 0x3F);
    }
    scalars.push_back(value);
    i += length;
  }
  return scalars;
}

}  // namespace tolmark::app
