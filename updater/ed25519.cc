// Ed25519 verification on OpenSSL, plus our own decoding of the public key point.
//
// Why decode the point ourselves: OpenSSL 3.0's EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519)
// stores any 32 bytes without looking at them, and a key that is not a curve point only makes
// the later EVP_DigestVerify return 0, exactly like a signature that does not match. The
// verifier must tell the two apart ("Invalid Ed25519 verifying key point: ..." versus
// "Ed25519 cryptographic signature mismatch: ..."), so the key is first decoded as in RFC 8032
// section 5.1.3 with OpenSSL's big-number arithmetic: y must be below p = 2^255 - 19,
// x^2 = (y^2 - 1) / (d y^2 + 1) must have a square root, and x = 0 must not carry a set sign
// bit. Only a key that passes is handed to OpenSSL. Tested by tests/updater/ed25519_test.cc.
#include "updater/ed25519.h"

#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "updater/hex.h"

namespace tolmark::updater {
namespace {

struct BnDeleter {
  void operator()(BIGNUM* n) const { BN_free(n); }
};
struct BnCtxDeleter {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
struct PkeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnDeleter>;

// Big-number allocation fails only when memory is exhausted, which ends the program everywhere.
Bn new_bn() {
  Bn n(BN_new());
  if (!n) std::abort();
  return n;
}

void check(int ok) {
  if (ok != 1) std::abort();
}

// Returns an empty text when `key` encodes a point, else why not.
std::string check_point(const std::array<std::uint8_t, 32>& key) {
  std::unique_ptr<BN_CTX, BnCtxDeleter> ctx(BN_CTX_new());
  if (!ctx) std::abort();
  BN_CTX* c = ctx.get();

  Bn p = new_bn();  // 2^255 - 19
  check(BN_set_bit(p.get(), 255));
  check(BN_sub_word(p.get(), 19));

  // d = -121665 / 121666 mod p
  Bn d = new_bn();
  Bn denominator = new_bn();
  check(BN_set_word(denominator.get(), 121666));
  if (BN_mod_inverse(d.get(), denominator.get(), p.get(), c) == nullptr) std::abort();
  Bn numerator = new_bn();
  check(BN_set_word(numerator.get(), 121665));
  check(BN_mod_mul(d.get(), d.get(), numerator.get(), p.get(), c));
  check(BN_mod_sub(d.get(), p.get(), d.get(), p.get(), c));

  std::array<std::uint8_t, 32> y_bytes = key;
  const int x_sign = y_bytes[31] >> 7;
  y_bytes[31] &= 0x7f;
  Bn y = new_bn();
  if (BN_lebin2bn(y_bytes.data(), static_cast<int>(y_bytes.size()), y.get()) == nullptr) {
    std::abort();
  }
  if (BN_cmp(y.get(), p.get()) >= 0) return "y coordinate is not below the field prime";

  Bn one = new_bn();
  check(BN_one(one.get()));
  Bn y2 = new_bn();
  check(BN_mod_sqr(y2.get(), y.get(), p.get(), c));
  Bn u = new_bn();  // y^2 - 1
  check(BN_mod_sub(u.get(), y2.get(), one.get(), p.get(), c));
  Bn v = new_bn();  // d y^2 + 1
  check(BN_mod_mul(v.get(), d.get(), y2.get(), p.get(), c));
  check(BN_mod_add(v.get(), v.get(), one.get(), p.get(), c));

  // Candidate root x = u v^3 (u v^7)^((p-5)/8).
  Bn v3 = new_bn();
  check(BN_mod_sqr(v3.get(), v.get(), p.get(), c));
  check(BN_mod_mul(v3.get(), v3.get(), v.get(), p.get(), c));
  Bn v7 = new_bn();
  check(BN_mod_sqr(v7.get(), v3.get(), p.get(), c));
  check(BN_mod_mul(v7.get(), v7.get(), v.get(), p.get(), c));
  Bn exponent = new_bn();
  check(BN_copy(exponent.get(), p.get()) != nullptr);
  check(BN_sub_word(exponent.get(), 5));
  check(BN_rshift(exponent.get(), exponent.get(), 3));
  Bn x = new_bn();
  check(BN_mod_mul(x.get(), u.get(), v7.get(), p.get(), c));
  check(BN_mod_exp(x.get(), x.get(), exponent.get(), p.get(), c));
  check(BN_mod_mul(x.get(), x.get(), u.get(), p.get(), c));
  check(BN_mod_mul(x.get(), x.get(), v3.get(), p.get(), c));

  Bn vx2 = new_bn();
  check(BN_mod_sqr(vx2.get(), x.get(), p.get(), c));
  check(BN_mod_mul(vx2.get(), vx2.get(), v.get(), p.get(), c));
  if (BN_cmp(vx2.get(), u.get()) != 0) {
    Bn negated_u = new_bn();
    check(BN_mod_sub(negated_u.get(), p.get(), u.get(), p.get(), c));
    if (BN_cmp(vx2.get(), negated_u.get()) != 0) {
      return "y coordinate does not belong to a curve point";
    }
    // x *= sqrt(-1) = 2^((p-1)/4); only x = 0 versus x != 0 matters below.
    Bn sqrt_minus_one = new_bn();
    Bn two = new_bn();
    check(BN_set_word(two.get(), 2));
    check(BN_copy(exponent.get(), p.get()) != nullptr);
    check(BN_sub_word(exponent.get(), 1));
    check(BN_rshift(exponent.get(), exponent.get(), 2));
    check(BN_mod_exp(sqrt_minus_one.get(), two.get(), exponent.get(), p.get(), c));
    check(BN_mod_mul(x.get(), x.get(), sqrt_minus_one.get(), p.get(), c));
  }
  if (BN_is_zero(x.get()) && x_sign == 1) return "x coordinate is zero but its sign bit is set";
  return "";
}

}  // namespace

Status verify_ed25519_signature(std::string_view public_key_hex,
                                std::span<const std::uint8_t> message,
                                std::string_view signature_hex) {
  std::vector<std::uint8_t> key;
  std::string reason;
  if (!decode_hex(public_key_hex, &key, &reason)) {
    return UpdateError{"Invalid public key hex: " + reason, ""};
  }
  if (key.size() != 32)
    return UpdateError{"Invalid Ed25519 public key length (must be 32 bytes)", ""};
  std::array<std::uint8_t, 32> key_bytes;
  std::copy(key.begin(), key.end(), key_bytes.begin());
  reason = check_point(key_bytes);
  if (!reason.empty()) return UpdateError{"Invalid Ed25519 verifying key point: " + reason, ""};

  std::vector<std::uint8_t> signature;
  if (!decode_hex(signature_hex, &signature, &reason)) {
    return UpdateError{"Invalid signature hex: " + reason, ""};
  }
  if (signature.size() != 64) {
    return UpdateError{"Invalid Ed25519 signature length (must be 64 bytes)", ""};
  }

  std::unique_ptr<EVP_PKEY, PkeyDeleter> pkey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key_bytes.data(), key_bytes.size()));
  if (!pkey) {
    ERR_clear_error();
    return UpdateError{"Invalid Ed25519 verifying key point: OpenSSL refused the key", ""};
  }
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx) std::abort();
  int verified = 0;
  if (EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) == 1) {
    verified = EVP_DigestVerify(ctx.get(), signature.data(), signature.size(), message.data(),
                                message.size());
  }
  if (verified != 1) {
    ERR_clear_error();  // leave no stale errors on this thread's OpenSSL queue
    return UpdateError{"Ed25519 cryptographic signature mismatch: signature does not verify", ""};
  }
  return success();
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
