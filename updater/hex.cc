/*
 * Turns hex text into bytes in two passes: a scan that rejects the first non-digit, then a pairing
 * of digits, high nibble first. `bytes` is cleared even when decoding fails.
 */
#include "updater/hex.h"

namespace tolmark::updater {
namespace {

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Printable ASCII is quoted; anything else shows as two lowercase hex digits, so a newline reads
// "byte 0x0a".
std::string describe_character(char c) {
  auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
  static constexpr char kDigits[] = "0123456789abcdef";
  return std::string("byte 0x") + kDigits[byte >> 4] + kDigits[byte & 0x0f];
}

}  // namespace

bool decode_hex(std::string_view text, std::vector<std::uint8_t>* bytes, std::string* reason) {
  bytes->clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (digit_value(text[i]) < 0) {
      *reason =
          "invalid character " + describe_character(text[i]) + " at position " + std::to_string(i);
      return false;
    }
  }
  // Checked after the character scan, so "abz" reports the bad character at position 2 rather than
  // the odd length.
  if (text.size() % 2 != 0) {
    *reason = "odd number of digits";
    return false;
  }
  bytes->reserve(text.size() / 2);
  // Each pair is high * 16 + low: "1F" gives 1 * 16 + 15 = 31.
  for (std::size_t i = 0; i < text.size(); i += 2) {
    bytes->push_back(
        static_cast<std::uint8_t>(digit_value(text[i]) * 16 + digit_value(text[i + 1])));
  }
  return true;
}

}  // namespace tolmark::updater
