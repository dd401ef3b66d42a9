// Ed25519 signature verification (RFC 8032: no pre-hashing, no context string) with the checks
// in a fixed order, each with its own error text: key hex, key length, key point, signature hex,
// signature length, signature. Thread-safe. Tested by tests/updater/ed25519_test.cc.
#ifndef TOLMARK_UPDATER_ED25519_H_
#define TOLMARK_UPDATER_ED25519_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "updater/error.h"

namespace tolmark::updater {

Status verify_ed25519_signature(std::string_view public_key_hex,
                                std::span<const std::uint8_t> message,
                                std::string_view signature_hex);
Status verify_ed25519_signature(std::string_view public_key_hex, std::string_view message,
                                std::string_view signature_hex);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_ED25519_H_
