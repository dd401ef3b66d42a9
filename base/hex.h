// Hexadecimal text and bytes. Encoding gives lower-case digits, two per byte, high nibble
// first. Decoding is strict, as keys and signatures need it: an even number of digits 0-9,
// a-f or A-F and nothing else (no blanks, no prefix). Thread-safe: pure functions.
// Tested by tests/base/hex_test.cc.
#ifndef TOLMARK_BASE_HEX_H_
#define TOLMARK_BASE_HEX_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace tolmark::base {

enum class HexErrorCode {
  kInvalidCharacter,  // "invalid character 'x' at position 3"
  kOddLength,         // "odd number of digits"
};

std::string hex_encode(std::span<const std::uint8_t> bytes);

// The bytes `text` spells. An invalid character is reported before an odd length.
Result<std::vector<std::uint8_t>, HexErrorCode> decode_hex(std::string_view text);

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_HEX_H_
