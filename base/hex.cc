#include "base/hex.h"

namespace tolmark::base {
namespace {

constexpr char kHexDigits[] = "0123456789abcdef";

int digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A printable character in quotes; any other byte by its value, so the text stays readable.
std::string describe_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
  return std::string("byte 0x") + kHexDigits[byte >> 4] + kHexDigits[byte & 0x0f];
}

}  // namespace

std::string hex_encode(std::span<const std::uint8_t> bytes) {
  std::string hex;
  hex.reserve(bytes.size() * 2);
  for (std::uint8_t byte : bytes) {
    hex.push_back(kHexDigits[byte >> 4]);
    hex.push_back(kHexDigits[byte & 0x0f]);
  }
  return hex;
}

Result<std::vector<std::uint8_t>, HexErrorCode> decode_hex(std::string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (digit_value(text[i]) < 0) {
      return make_error(
          HexErrorCode::kInvalidCharacter,
          "invalid character " + describe_character(text[i]) + " at position " + std::to_string(i));
    }
  }
  if (text.size() % 2 != 0) return make_error(HexErrorCode::kOddLength, "odd number of digits");
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (std::size_t i = 0; i < text.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(digit_value(text[i]) * 16 + digit_value(text[i + 1])));
  }
  return bytes;
}

}  // namespace tolmark::base
