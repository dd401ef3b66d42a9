// HMAC-SHA256 (RFC 2104 with SHA-256), computed by OpenSSL. It keys the finding fingerprints of
// tolmark-scan and the redaction tokens, so that nothing derived from a found value can be
// reversed by hashing guesses without the key.
//
// Thread-safety: pure functions. Tested by tests/base/crypto/hmac_sha256_test.cc.
#ifndef TOLMARK_BASE_CRYPTO_HMAC_SHA256_H_
#define TOLMARK_BASE_CRYPTO_HMAC_SHA256_H_

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace tolmark::base {

using HmacSha256Digest = std::array<std::uint8_t, 32>;

// Any key length is accepted (RFC 2104: a key longer than the block is hashed first).
HmacSha256Digest hmac_sha256(std::span<const std::uint8_t> key,
                             std::span<const std::uint8_t> message);
HmacSha256Digest hmac_sha256(std::string_view key, std::string_view message);

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_CRYPTO_HMAC_SHA256_H_
