// SHA-256 and its hex-digest rendering, shared by the event log and the self-update.
// A hex digest is 64 lower-case hexadecimal characters, two per byte, high nibble first,
// in digest order, with no prefix or separators. Pure functions; thread-safe.
#ifndef TOLMARK_ENGINES_HEX_DIGEST_H_
#define TOLMARK_ENGINES_HEX_DIGEST_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tolmark::engines {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> bytes);
Sha256Digest sha256(std::string_view bytes);

// Any bytes as lower-case hexadecimal, two characters per byte, high nibble first.
std::string hex_encode(std::span<const std::uint8_t> bytes);

std::string hex_digest(const Sha256Digest& digest);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_HEX_DIGEST_H_
