// Ed25519 verification on OpenSSL, plus our own decoding of the public key point.
//
// Why decode the point ourselves: OpenSSL 3.0's EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519)
// stores any 32 bytes without looking at them, and a key that is not a curve point only makes
// the later EVP_DigestVerify return 0, exactly like a signature that does not match. The
// verifier must tell the two apart ("Invalid Ed25519 verifying key point: ..." versus
// "Ed25519 cryptographic signature mismatch: ..."), so the key is first decoded as in RFC 8032
// section 5.1.3 with OpenSSL's big-number arithmetic: y must be below p = 2^255 - 19,
// x^2 = (y^2 - 1) / (d y^2 + 1) must have a square root, and x = 0 must not carry a set sign
// bit. A point of small order is refused as well (OpenSSL accepts it, and with the identity as
// key one fixed signature verifies every message). Only a key that passes is handed to
// OpenSSL. No failure ends the process: a failed allocation is an error value (kInternal). Tested
// by tests/updater/ed25519_test.cc.
#include "updater/ed25519.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "base/hex.h"

namespace tolmark::updater {
namespace {

struct BnCtxDeleter {
  void operator()(BN_CTX* c) const {
    BN_CTX_end(c);
    BN_CTX_free(c);
  }
};
struct PkeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

Error internal(const char* what) {
  ERR_clear_error();
  return make_error(ErrorCode::kInternal,
                    std::string("Ed25519 verification could not run: ") + what);
}

Error bad_point(const std::string& reason) {
  return make_error(ErrorCode::kBadKey, "Invalid Ed25519 verifying key point: " + reason);
}

// Decodes `key` as a curve point and refuses the eight points of small order (those with
// [8]P = identity: with such a key, one fixed signature verifies every message). OpenSSL's
// big-number calls fail only when memory runs out; the first failure makes the result
// kInternal, and since every number is taken from the context up front (and checked), a call
// made after a failure still only touches valid numbers.
Status check_point(const std::array<std::uint8_t, 32>& key) {
  std::unique_ptr<BN_CTX, BnCtxDeleter> owner(BN_CTX_new());
  if (!owner) return internal("no memory for big numbers");
  BN_CTX* c = owner.get();
  BN_CTX_start(c);
  BIGNUM* p = BN_CTX_get(c);
  BIGNUM* d = BN_CTX_get(c);
  BIGNUM* t = BN_CTX_get(c);
  BIGNUM* y = BN_CTX_get(c);
  BIGNUM* one = BN_CTX_get(c);
  BIGNUM* y2 = BN_CTX_get(c);
  BIGNUM* u = BN_CTX_get(c);
  BIGNUM* v = BN_CTX_get(c);
  BIGNUM* v3 = BN_CTX_get(c);
  BIGNUM* v7 = BN_CTX_get(c);
  BIGNUM* exponent = BN_CTX_get(c);
  BIGNUM* x = BN_CTX_get(c);
  BIGNUM* vx2 = BN_CTX_get(c);
  BIGNUM* x2 = BN_CTX_get(c);
  BIGNUM* numerator = BN_CTX_get(c);
  BIGNUM* denominator = BN_CTX_get(c);
  if (denominator == nullptr) return internal("no memory for big numbers");  // all or none
  bool ok = true;
  auto check = [&ok](int result) { ok = ok && result == 1; };
  auto check_ptr = [&ok](const void* result) { ok = ok && result != nullptr; };

  check(BN_set_bit(p, 255));  // p = 2^255 - 19
  check(BN_sub_word(p, 19));
  // d = -121665 / 121666 mod p
  check(BN_set_word(t, 121666));
  check_ptr(BN_mod_inverse(d, t, p, c));
  check(BN_set_word(t, 121665));
  check(BN_mod_mul(d, d, t, p, c));
  check(BN_mod_sub(d, p, d, p, c));
  check(BN_one(one));

  std::array<std::uint8_t, 32> y_bytes = key;
  const int x_sign = y_bytes[31] >> 7;
  y_bytes[31] &= 0x7f;
  check_ptr(BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), y));
  if (!ok) return internal("big-number arithmetic failed");
  if (BN_cmp(y, p) >= 0) return bad_point("y coordinate is not below the field prime");

  check(BN_mod_sqr(y2, y, p, c));
  check(BN_mod_sub(u, y2, one, p, c));  // y^2 - 1
  check(BN_mod_mul(v, d, y2, p, c));    // d y^2 + 1
  check(BN_mod_add(v, v, one, p, c));
  // Candidate root x = u v^3 (u v^7)^((p-5)/8).
  check(BN_mod_sqr(v3, v, p, c));
  check(BN_mod_mul(v3, v3, v, p, c));
  check(BN_mod_sqr(v7, v3, p, c));
  check(BN_mod_mul(v7, v7, v, p, c));
  check_ptr(BN_copy(exponent, p));
  check(BN_sub_word(exponent, 5));
  check(BN_rshift(exponent, exponent, 3));
  check(BN_mod_mul(x, u, v7, p, c));
  check(BN_mod_exp(x, x, exponent, p, c));
  check(BN_mod_mul(x, x, u, p, c));
  check(BN_mod_mul(x, x, v3, p, c));
  check(BN_mod_sqr(vx2, x, p, c));
  check(BN_mod_mul(vx2, vx2, v, p, c));
  if (!ok) return internal("big-number arithmetic failed");
  if (BN_cmp(vx2, u) != 0) {
    check(BN_mod_sub(t, p, u, p, c));
    if (!ok) return internal("big-number arithmetic failed");
    if (BN_cmp(vx2, t) != 0) return bad_point("y coordinate does not belong to a curve point");
    // x *= sqrt(-1) = 2^((p-1)/4)
    check(BN_set_word(t, 2));
    check_ptr(BN_copy(exponent, p));
    check(BN_sub_word(exponent, 1));
    check(BN_rshift(exponent, exponent, 2));
    check(BN_mod_exp(t, t, exponent, p, c));
    check(BN_mod_mul(x, x, t, p, c));
  }
  if (!ok) return internal("big-number arithmetic failed");
  if (BN_is_zero(x) && x_sign == 1)
    return bad_point("x coordinate is zero but its sign bit is set");

  // Three doublings (a = -1, complete since d is not a square):
  //   x' = 2xy / (1 + d x^2 y^2),  y' = (y^2 + x^2) / (1 - d x^2 y^2).
  // The sign of x does not change the order, so the candidate root serves as it is.
  for (int i = 0; i < 3; ++i) {
    check(BN_mod_sqr(x2, x, p, c));
    check(BN_mod_sqr(y2, y, p, c));
    check(BN_mod_mul(t, x2, y2, p, c));
    check(BN_mod_mul(t, t, d, p, c));  // t = d x^2 y^2
    check(BN_mod_mul(numerator, x, y, p, c));
    check(BN_mod_add(numerator, numerator, numerator, p, c));
    check(BN_mod_add(denominator, one, t, p, c));
    check_ptr(BN_mod_inverse(denominator, denominator, p, c));
    check(BN_mod_mul(x, numerator, denominator, p, c));
    check(BN_mod_add(numerator, y2, x2, p, c));
    check(BN_mod_sub(denominator, one, t, p, c));
    check_ptr(BN_mod_inverse(denominator, denominator, p, c));
    check(BN_mod_mul(y, numerator, denominator, p, c));
  }
  if (!ok) return internal("big-number arithmetic failed");
  if (BN_is_zero(x) && BN_is_one(y)) return bad_point("point of small order");
  return {};
}

}  // namespace

Status verify_ed25519_signature(std::string_view public_key_hex,
                                std::span<const std::uint8_t> message,
                                std::string_view signature_hex) {
  auto decoded_key = base::decode_hex(public_key_hex);
  if (!decoded_key.ok()) {
    return make_error(ErrorCode::kBadKey, "Invalid public key hex: " + decoded_key.error().message);
  }
  const std::vector<std::uint8_t>& key = decoded_key.value();
  if (key.size() != 32) {
    return make_error(ErrorCode::kBadKey, "Invalid Ed25519 public key length (must be 32 bytes)");
  }
  std::array<std::uint8_t, 32> key_bytes;
  std::copy(key.begin(), key.end(), key_bytes.begin());
  if (Status point = check_point(key_bytes); !point.ok()) return point;

  auto decoded_signature = base::decode_hex(signature_hex);
  if (!decoded_signature.ok()) {
    return make_error(ErrorCode::kBadSignature,
                      "Invalid signature hex: " + decoded_signature.error().message);
  }
  const std::vector<std::uint8_t>& signature = decoded_signature.value();
  if (signature.size() != 64) {
    return make_error(ErrorCode::kBadSignature,
                      "Invalid Ed25519 signature length (must be 64 bytes)");
  }

  std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key_bytes.data(), key_bytes.size()));
  if (!pkey) {
    ERR_clear_error();
    return bad_point("OpenSSL refused the key");
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx) return internal("no memory for a digest context");
  int verified = 0;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1) {
    verified = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                                message.size());
  }
  if (verified != 1) {
    ERR_clear_error();  // leave no stale errors on this thread's OpenSSL queue
    return make_error(ErrorCode::kBadSignature,
                      "Ed25519 cryptographic signature mismatch: signature does not verify");
  }
  return {};
}

Status verify_ed25519_signature(std::string_view public_key_hex, std::string_view message,
                                std::string_view signature_hex) {
  return verify_ed25519_signature(
      public_key_hex,
      std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(message.data()),
                                    message.size()),
      signature_hex);
}

}  // namespace tolmark::updater
