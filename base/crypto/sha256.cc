// SHA-256 goes through OpenSSL's direct SHA256() routine rather than EVP: the EVP route first
// initialises OpenSSL's provider tables, which costs more than a whole short run of the
// program (measured: about 1.5 ms per process). Both run the same assembly digest code.
#define OPENSSL_SUPPRESS_DEPRECATED
#include "base/crypto/sha256.h"

#include <openssl/sha.h>

#include "base/hex.h"

namespace tolmark::base {

Sha256Digest sha256(std::span<const std::uint8_t> bytes) {
  Sha256Digest digest{};
  SHA256_CTX context;
  SHA256_Init(&context);
  SHA256_Update(&context, bytes.data(), bytes.size());
  SHA256_Final(digest.data(), &context);
  return digest;
}

Sha256Digest sha256(std::string_view bytes) {
  return sha256(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                                              bytes.size()));
}

std::string hex_digest(const Sha256Digest& digest) { return hex_encode(digest); }

}  // namespace tolmark::base
