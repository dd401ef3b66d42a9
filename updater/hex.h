// Strict hexadecimal decoding for keys and signatures: an even number of digits 0-9, a-f or
// A-F, two per byte, high nibble first, and nothing else (no blanks, no prefix).
// Tested by tests/updater/ed25519_test.cc.
#ifndef TOLMARK_UPDATER_HEX_H_
#define TOLMARK_UPDATER_HEX_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolmark::updater {

// Decodes `text` into `bytes`. On failure returns false and sets `reason` to a short
// description ("odd number of digits", "invalid character 'x' at position 3").
bool decode_hex(std::string_view text, std::vector<std::uint8_t>* bytes, std::string* reason);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_HEX_H_
