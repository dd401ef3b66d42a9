// OpenSSL's one-shot HMAC(). The first call in a process sets up OpenSSL's provider tables
// (about 1.5 ms), so only programs that actually key something pay for it.
#include "base/crypto/hmac_sha256.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <climits>
#include <cstdlib>

#include "base/crypto/sha256.h"

namespace tolmark::base {

HmacSha256Digest hmac_sha256(std::span<const std::uint8_t> key,
                             std::span<const std::uint8_t> message) {
  if (key.size() > static_cast<std::size_t>(INT_MAX)) {
    // OpenSSL takes the key length as an int. HMAC itself replaces a key longer than the hash's
    // block by the key's hash, so hashing it here first gives the same result.
    const Sha256Digest short_key = sha256(key);
    return hmac_sha256(short_key, message);
  }
  HmacSha256Digest digest{};
  unsigned int length = 0;
  // OpenSSL wants a non-null key pointer even for an empty key.
  static const std::uint8_t kEmpty = 0;
  const unsigned char* result =
      HMAC(EVP_sha256(), key.empty() ? &kEmpty : key.data(), static_cast<int>(key.size()),
           message.data(), message.size(), digest.data(), &length);
  // Fails only when OpenSSL itself is broken (no SHA-256, out of memory): nothing sensible can
  // be keyed then, and returning zeros would make every fingerprint equal. Like a failed
  // assertion, this is the one place besides main that ends the process.
  if (result == nullptr || length != digest.size()) std::abort();
  return digest;
}

HmacSha256Digest hmac_sha256(std::string_view key, std::string_view message) {
  return hmac_sha256(
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()),
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(message.data()),
                                    message.size()));
}

}  // namespace tolmark::base
