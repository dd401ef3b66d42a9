// HMAC-SHA256 against the published test vectors of RFC 4231 (cases 1-7), which cover short
// and empty-ish keys, keys longer than the block (hashed first) and data longer than the block.
#include "base/crypto/hmac_sha256.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace tolmark::base {
namespace {

std::string hex(const HmacSha256Digest& digest) {
  std::string text;
  for (std::uint8_t byte : digest) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

TEST(HmacSha256Test, Rfc4231Vectors) {
  const std::string long_key(131, '\xaa');
  const std::string key4 =
      "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16"
      "\x17\x18\x19";
  struct Case {
    std::string key;
    std::string data;
    std::string mac;  // a prefix of the hex digest when the RFC truncates it
  } cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(20, '\xaa'), std::string(50, '\xdd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {key4, std::string(50, '\xcd'),
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {std::string(20, '\x0c'), "Test With Truncation", "a3b6167473100ee06e0c796c2955552b"},
      {long_key, "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
      {long_key,
       "This is a test using a larger than block-size key and a larger than block-size data. "
       "The key needs to be hashed before being used by the HMAC algorithm.",
       "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
  };
  int number = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("RFC 4231 test case " + std::to_string(++number));
    EXPECT_EQ(hex(hmac_sha256(c.key, c.data)).substr(0, c.mac.size()), c.mac);
  }
}

TEST(HmacSha256Test, EmptyKeyAndMessage) {
  // Worked out with: printf '' | openssl dgst -sha256 -hmac ''
  EXPECT_EQ(hex(hmac_sha256(std::string_view(), std::string_view())),
            "b613679a0814d9ec772f95d778c35fc5ff1697c493715653c6c712144292c5ad");
}

}  // namespace
}  // namespace tolmark::base
