#include "updater/ed25519.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

#include "base/hex.h"
#include "tests/updater/test_signer.h"

namespace tolmark::updater {
namespace {

// Keys whose 32 bytes do not decode to a curve point (RFC 8032 section 5.1.3).
const std::string kYAboveField = std::string(62, 'f') + "7f";           // y = 2^255 - 1
const std::string kYEqualsField = "ed" + std::string(60, 'f') + "7f";   // y = p
const std::string kYWithoutRoot = "02" + std::string(62, '0');          // y = 2
const std::string kZeroXWithSign = "01" + std::string(60, '0') + "80";  // y = 1, x = 0, sign 1

TEST(VerifyEd25519SignatureTest, ChecksInOrder) {
  testing::TestSigner signer;
  const std::string key = signer.public_key_hex();
  const std::string message = "4f1c0000aa";
  const std::string signature = signer.sign_hex(message);
  std::string upper_signature = signature;
  for (char& c : upper_signature) c = static_cast<char>(std::toupper(c));
  std::string upper_key = key;
  for (char& c : upper_key) c = static_cast<char>(std::toupper(c));
  std::string flipped = signature;
  flipped[0] = flipped[0] == '0' ? '1' : '0';

  struct Row {
    const char* name;
    std::string key;
    std::string message;
    std::string signature;
    std::string error;  // empty: verifies
  };
  const Row rows[] = {
      {"valid", key, message, signature, ""},
      {"valid, upper-case hex", upper_key, message, upper_signature, ""},
      {"empty key", "", message, signature, "Invalid Ed25519 public key length (must be 32 bytes)"},
      {"key with a blank", key.substr(0, 10) + " " + key.substr(11), message, signature,
       "Invalid public key hex: invalid character ' ' at position 10"},
      {"key with a prefix", "0x" + key.substr(2), message, signature,
       "Invalid public key hex: invalid character 'x' at position 1"},
      {"key of odd length", key.substr(1), message, signature,
       "Invalid public key hex: odd number of digits"},
      {"key of 31 bytes", key.substr(2), message, signature,
       "Invalid Ed25519 public key length (must be 32 bytes)"},
      {"key of 33 bytes", key + "00", message, signature,
       "Invalid Ed25519 public key length (must be 32 bytes)"},
      {"y above the field prime", kYAboveField, message, signature,
       "Invalid Ed25519 verifying key point: y coordinate is not below the field prime"},
      {"y equal to the field prime", kYEqualsField, message, signature,
       "Invalid Ed25519 verifying key point: y coordinate is not below the field prime"},
      {"y without x", kYWithoutRoot, message, signature,
       "Invalid Ed25519 verifying key point: y coordinate does not belong to a curve point"},
      {"x zero with its sign bit", kZeroXWithSign, message, signature,
       "Invalid Ed25519 verifying key point: x coordinate is zero but its sign bit is set"},
      {"bad key point is reported before a bad signature", kYWithoutRoot, message, "zz",
       "Invalid Ed25519 verifying key point: y coordinate does not belong to a curve point"},
      {"empty signature", key, message, "", "Invalid Ed25519 signature length (must be 64 bytes)"},
      {"odd signature", key, message, signature.substr(1),
       "Invalid signature hex: odd number of digits"},
      {"signature of 126 digits", key, message, signature.substr(2),
       "Invalid Ed25519 signature length (must be 64 bytes)"},
      {"signature of 130 digits", key, message, signature + "00",
       "Invalid Ed25519 signature length (must be 64 bytes)"},
      {"signature with a non-hex character", key, message, "g" + signature.substr(1),
       "Invalid signature hex: invalid character 'g' at position 0"},
      {"other message", key, message + "0", signature,
       "Ed25519 cryptographic signature mismatch: signature does not verify"},
      {"flipped signature", key, message, flipped,
       "Ed25519 cryptographic signature mismatch: signature does not verify"},
      {"another key", testing::TestSigner().public_key_hex(), message, signature,
       "Ed25519 cryptographic signature mismatch: signature does not verify"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Status result = verify_ed25519_signature(row.key, row.message, row.signature);
    if (row.error.empty()) {
      EXPECT_TRUE(result.ok()) << result.error().message;
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, row.error);
      // Everything about the key is kBadKey, everything about the signature kBadSignature.
      EXPECT_EQ(result.code(), row.error.find("key") != std::string::npos
                                   ? ErrorCode::kBadKey
                                   : ErrorCode::kBadSignature);
    }
  }
}

// The eight points of small order decode as curve points, but with such a key one fixed
// signature verifies every message: each is refused as a key. (The encodings were computed
// independently of the verifier, as the multiples of a point of order 8.)
TEST(VerifyEd25519SignatureTest, KeysOfSmallOrderAreRefused) {
  const std::string small_order[] = {
      "0000000000000000000000000000000000000000000000000000000000000000",
      "0000000000000000000000000000000000000000000000000000000000000080",
      "0100000000000000000000000000000000000000000000000000000000000000",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05",
      "26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a",
      "c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa",
      "ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",
  };
  // R = the identity, S = 0: verifies any message under the identity key.
  const std::string identity_signature = "01" + std::string(126, '0');
  for (const std::string& key : small_order) {
    SCOPED_TRACE(key);
    Status result = verify_ed25519_signature(key, "any message", identity_signature);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.code(), ErrorCode::kBadKey);
    EXPECT_EQ(result.error().message, "Invalid Ed25519 verifying key point: point of small order");
  }
}

// RFC 8032 section 7.1, test 2: a known key, message and signature.
TEST(VerifyEd25519SignatureTest, Rfc8032Vector) {
  const std::string key = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
  const std::string signature =
      "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
      "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00";
  EXPECT_TRUE(verify_ed25519_signature(key, std::string_view("\x72", 1), signature).ok());
  EXPECT_FALSE(verify_ed25519_signature(key, std::string_view("\x73", 1), signature).ok());
}

// Why the verifier decodes the key point itself: OpenSSL takes any 32 bytes as a raw Ed25519
// public key, so a non-point would otherwise look like a signature mismatch.
TEST(VerifyEd25519SignatureTest, OpenSslAcceptsNonPointKeysAtLoad) {
  auto bytes = base::decode_hex(kYWithoutRoot);
  ASSERT_TRUE(bytes.ok());
  EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, bytes.value().data(), 32);
  EXPECT_NE(key, nullptr);
  EVP_PKEY_free(key);
}

}  // namespace
}  // namespace tolmark::updater
