/*
 * Checks sha256 followed by hex_digest against known lowercase hex digests for the empty input and
 * "abc".
 */
#include "base/crypto/sha256.h"

#include <gtest/gtest.h>

namespace tolmark::base {
namespace {

TEST(Sha256Test, KnownDigests) {
  struct Case {
    std::string_view input;
    std::string_view hex;
  };
  const Case cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
  };
  for (const Case& c : cases) {
    // The trace names the input, which is blank for the first case.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(hex_digest(sha256(c.input)), c.hex);
  }
}

}  // namespace
}  // namespace tolmark::base
