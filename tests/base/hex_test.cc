/*
 * Tests hex_encode on every nibble position and decode_hex on valid, mixed-case, odd-length and
 * bad input, checking both the error code and the exact message text.
 */
#include "base/hex.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tolmark::base {
namespace {

TEST(HexTest, EncodesEveryNibbleHighFirst) {
  const std::uint8_t bytes[] = {0x00, 0x0f, 0xf0, 0x9a, 0xff};
  EXPECT_EQ(hex_encode(bytes), "000ff09aff");
  // An empty span encodes to an empty string.
  EXPECT_EQ(hex_encode({}), "");
}

TEST(HexTest, Decodes) {
  struct Row {
    std::string_view text;
    std::vector<std::uint8_t> bytes;   // when it decodes
    // Set only for rows expected to fail; bytes is then unused.
    std::optional<HexErrorCode> code;  // when it does not
    std::string_view message;
  } rows[] = {
      {"", {}, std::nullopt, ""},
      {"000ff09aff", {0x00, 0x0f, 0xf0, 0x9a, 0xff}, std::nullopt, ""},
      {"AbCdEf", {0xab, 0xcd, 0xef}, std::nullopt, ""},
      {"abc", {}, HexErrorCode::kOddLength, "odd number of digits"},
      {"0x12", {}, HexErrorCode::kInvalidCharacter, "invalid character 'x' at position 1"},
      {"12 34", {}, HexErrorCode::kInvalidCharacter, "invalid character ' ' at position 2"},
      {"12\n", {}, HexErrorCode::kInvalidCharacter, "invalid character byte 0x0a at position 2"},
      {"1\xff", {}, HexErrorCode::kInvalidCharacter, "invalid character byte 0xff at position 1"},
      // A bad character is reported even when the length is odd as well.
      {"g", {}, HexErrorCode::kInvalidCharacter, "invalid character 'g' at position 0"},
  };
  for (const Row& row : rows) {
    // PrintToString escapes the newline and 0xff bytes, so the trace stays readable.
    SCOPED_TRACE(testing::PrintToString(std::string(row.text)));
    const auto result = decode_hex(row.text);
    if (row.code) {
      // ASSERT_FALSE returns from the whole test, so a row that decodes when it should not also
      // stops the rows after it.
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.code(), *row.code);
      EXPECT_EQ(result.error().message, row.message);
    } else {
      // The streamed message shows why an expected success failed.
      ASSERT_TRUE(result.ok()) << result.error().message;
      EXPECT_EQ(result.value(), row.bytes);
    }
  }
}

}  // namespace
}  // namespace tolmark::base
