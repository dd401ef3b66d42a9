// SHA-256 and its hex-digest rendering, shared by the event log and the self-update.
// A hex digest is 64 lower-case hexadecimal characters, two per byte, high nibble first,
// in digest order, with no prefix or separators. Pure functions; thread-safe.
// Tested by tests/base/crypto/sha256_test.cc.
#ifndef TOLMARK_BASE_CRYPTO_SHA256_H_
#define TOLMARK_BASE_CRYPTO_SHA256_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tolmark::base {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view bytes);

std::string hex_digest(const Sha256Digest& digest);

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_CRYPTO_SHA256_H_
