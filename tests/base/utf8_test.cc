// The UTF-8 codec: validity, both ways of cutting ill-formed text, and encoding.
#include "base/utf8.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tolmark::base {
namespace {

TEST(Utf8Test, Validity) {
  struct Row {
    std::string_view bytes;
    bool valid;
  } rows[] = {
      {"", true},
      {"plain", true},
      {"\xc3\xa9", true},          // é
      {"\xe0\xa4\x86", true},      // आ
      {"\xf0\x9f\x94\x92", true},  // U+1F512
      {"\xf4\x8f\xbf\xbf", true},  // U+10FFFF, the last code point
      {"\xff", false},
      {"\xc3", false},              // cut short
      {"\xc0\xaf", false},          // overlong '/'
      {"\xe0\x80\xaf", false},      // overlong
      {"\xf0\x80\x80\xaf", false},  // overlong, four bytes
      {"\xed\xa0\x80", false},      // surrogate
      {"\xf4\x90\x80\x80", false},  // above U+10FFFF
      {"\xf5\x80\x80\x80", false},  // lead byte beyond F4
      {"\x80", false},              // stray continuation
      {"ok\xe2\x82", false},        // cut short at the end
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.bytes)));
    EXPECT_EQ(is_valid_utf8(row.bytes), row.valid);
  }
}

// The pieces a text is cut into under a policy, each as its code point (or kIllFormedUtf8)
// and length.
std::vector<std::pair<char32_t, std::uint32_t>> pieces(std::string_view text,
                                                       IllFormedUtf8 policy) {
  std::vector<std::pair<char32_t, std::uint32_t>> out;
  while (!text.empty()) {
    const Utf8Char c = decode_utf8_char(text, policy);
    out.emplace_back(c.code_point, c.length);
    text.remove_prefix(c.length);
  }
  return out;
}

TEST(Utf8Test, DecodesUnderBothPolicies) {
  constexpr char32_t kBad = kIllFormedUtf8;
  using Pieces = std::vector<std::pair<char32_t, std::uint32_t>>;
  struct Row {
    std::string_view bytes;
    Pieces each_byte;
    Pieces maximal_subpart;
  } rows[] = {
      {"a\xc3\xa9\xf0\x9f\x94\x92",
       {{U'a', 1}, {U'\u00e9', 2}, {U'\U0001F512', 4}},
       {{U'a', 1}, {U'\u00e9', 2}, {U'\U0001F512', 4}}},
      // A three-byte sequence cut short by an ASCII byte: the two bytes are one piece when
      // cut by maximal subparts, two pieces otherwise; the ASCII byte survives either way.
      {"\xe2\x82z", {{kBad, 1}, {kBad, 1}, {U'z', 1}}, {{kBad, 2}, {U'z', 1}}},
      // Overlong and out-of-range second bytes end the piece at the lead byte.
      {"\xe0\x80\xaf", {{kBad, 1}, {kBad, 1}, {kBad, 1}}, {{kBad, 1}, {kBad, 1}, {kBad, 1}}},
      {"\xf0\x8f\xbf\xbf",
       {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}},
       {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}}},
      {"\xf4\x90\x80\x80",
       {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}},
       {{kBad, 1}, {kBad, 1}, {kBad, 1}, {kBad, 1}}},
      {"\xf0\x90\x80\xf4\x8f\xbf\xbf",
       {{kBad, 1}, {kBad, 1}, {kBad, 1}, {U'\U0010FFFF', 4}},
       {{kBad, 3}, {U'\U0010FFFF', 4}}},
      {"\xed\x9f\xbf\xed\xa0\x80",
       {{U'\uD7FF', 3}, {kBad, 1}, {kBad, 1}, {kBad, 1}},
       {{U'\uD7FF', 3}, {kBad, 1}, {kBad, 1}, {kBad, 1}}},
      {"\xc3", {{kBad, 1}}, {{kBad, 1}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.bytes)));
    EXPECT_EQ(pieces(row.bytes, IllFormedUtf8::kEachByte), row.each_byte);
    EXPECT_EQ(pieces(row.bytes, IllFormedUtf8::kMaximalSubpart), row.maximal_subpart);
  }
}

TEST(Utf8Test, EncodesAtEachLengthBoundary) {
  for (char32_t c :
       {U'\0', U'\x7f', U'\x80', U'\u07ff', U'\u0800', U'\uffff', U'\U00010000', U'\U0010FFFF'}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    std::string bytes;
    append_utf8(c, bytes);
    const std::size_t expected_length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    ASSERT_EQ(bytes.size(), expected_length);
    const Utf8Char back = decode_utf8_char(bytes);
    EXPECT_EQ(back.code_point, c);
    EXPECT_EQ(back.length, bytes.size());
    EXPECT_TRUE(is_valid_utf8(bytes));
  }
}

TEST(Utf8Test, Continuation) {
  EXPECT_TRUE(is_utf8_continuation('\x80'));
  EXPECT_TRUE(is_utf8_continuation('\xbf'));
  EXPECT_FALSE(is_utf8_continuation('\x7f'));
  EXPECT_FALSE(is_utf8_continuation('\xc0'));
}

}  // namespace
}  // namespace tolmark::base
