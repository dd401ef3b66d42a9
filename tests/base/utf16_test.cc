// UTF-8 and UTF-16 both ways: characters of every length, surrogate pairs, and what each form
// does with text that does not convert.
#include "base/utf16.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace tolmark::base {
namespace {

TEST(Utf16Test, FromUtf8) {
  struct Row {
    std::string_view utf8;
    std::optional<std::wstring> strict;  // nullopt: refused
    std::wstring replacing;
  } rows[] = {
      {"", L"", L""},
      {"a/b", L"a/b", L"a/b"},
      {"\xc3\xa9\xe2\x82\xac", std::wstring{0xE9, 0x20AC}, std::wstring{0xE9, 0x20AC}},  // é€
      {"\xf0\x9f\x94\x92", std::wstring{0xD83D, 0xDD12}, std::wstring{0xD83D, 0xDD12}},  // U+1F512
      {"\xf4\x8f\xbf\xbf", std::wstring{0xDBFF, 0xDFFF}, std::wstring{0xDBFF, 0xDFFF}},  // U+10FFFF
      {"a\xff"
       "b",
       std::nullopt, std::wstring{L'a', 0xFFFD, L'b'}},
      // A start cut short is one piece; the byte that cannot continue it is read again.
      {"\xe2\x82"
       "b",
       std::nullopt, std::wstring{0xFFFD, L'b'}},
      {"\xe2\x82", std::nullopt, std::wstring{0xFFFD}},
      // An encoded surrogate and an overlong form are not UTF-8: one piece per byte.
      {"\xed\xa0\x80", std::nullopt, std::wstring{0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xc0\xaf", std::nullopt, std::wstring{0xFFFD, 0xFFFD}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(std::string(row.utf8)));
    EXPECT_EQ(utf16_from_utf8(row.utf8), row.strict);
    EXPECT_EQ(utf16_from_utf8_replacing(row.utf8), row.replacing);
  }
}

TEST(Utf16Test, ToUtf8) {
  struct Row {
    std::wstring utf16;
    std::optional<std::string> strict;  // nullopt: refused
    std::string replacing;
    std::string keeping;
  } rows[] = {
      {L"", "", "", ""},
      {L"a/b", "a/b", "a/b", "a/b"},
      {std::wstring{0xE9, 0x20AC}, "\xc3\xa9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac",
       "\xc3\xa9\xe2\x82\xac"},
      {std::wstring{0xD83D, 0xDD12}, "\xf0\x9f\x94\x92", "\xf0\x9f\x94\x92", "\xf0\x9f\x94\x92"},
      {std::wstring{0xDBFF, 0xDFFF}, "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf", "\xf4\x8f\xbf\xbf"},
      // A high surrogate at the end, before a letter, a low one alone, two lows in a row.
      {std::wstring{L'a', 0xD83D}, std::nullopt, "a\xef\xbf\xbd", "a\xed\xa0\xbd"},
      {std::wstring{0xD83D, L'b'}, std::nullopt,
       "\xef\xbf\xbd"
       "b",
       "\xed\xa0\xbd"
       "b"},
      {std::wstring{0xDD12}, std::nullopt, "\xef\xbf\xbd", "\xed\xb4\x92"},
      {std::wstring{0xDD12, 0xDD12}, std::nullopt, "\xef\xbf\xbd\xef\xbf\xbd",
       "\xed\xb4\x92\xed\xb4\x92"},
      // A high surrogate before a pair: alone, and the pair after it still decodes.
      {std::wstring{0xD83D, 0xD83D, 0xDD12}, std::nullopt, "\xef\xbf\xbd\xf0\x9f\x94\x92",
       "\xed\xa0\xbd\xf0\x9f\x94\x92"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.replacing));
    EXPECT_EQ(utf8_from_utf16(row.utf16), row.strict);
    EXPECT_EQ(utf8_from_utf16_replacing(row.utf16), row.replacing);
    EXPECT_EQ(utf8_from_utf16_keeping_lone_surrogates(row.utf16), row.keeping);
  }
}

}  // namespace
}  // namespace tolmark::base
