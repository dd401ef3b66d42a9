// The build-time upper-case table, checked against ICU (which only this test links; the program
// never does): every Unicode scalar value maps as ICU maps it alone, the table keeps the shape
// the lookup relies on, and mixed well-formed and ill-formed text maps byte for byte as ICU's
// UTF-8 upper-casing maps it, so replacing ICU at run time changed nothing.
#include <gtest/gtest.h>
#include <unicode/casemap.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unicode/uversion.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "engines/unicode/upper_case_table.h"
#include "engines/unicode_upper_case.h"

namespace tolmark::engines {
namespace {

std::string utf8_of(UChar32 c) {
  uint8_t bytes[4];
  int32_t n = 0;
  U8_APPEND_UNSAFE(bytes, n, c);
  return std::string(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
}

// ICU's full upper case of one character in the root locale, as UTF-8.
std::string icu_upper_of(UChar32 c) {
  UChar in[2];
  int32_t in_length = 0;
  U16_APPEND_UNSAFE(in, in_length, c);
  UChar upper[16];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToUpper(upper, 16, in, in_length, "", &status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  std::string utf8;
  for (int32_t i = 0; U_SUCCESS(status) && i < length;) {
    UChar32 u;
    U16_NEXT(upper, i, length, u);
    utf8 += utf8_of(u);
  }
  return utf8;
}

// ICU's UTF-8 upper-casing of whole text in the root locale, as the auditor once called it.
std::string icu_utf8_upper(std::string_view text) {
  std::string out(text.size() * 3 + 16, '\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      icu::CaseMap::utf8ToUpper("", 0, text.data(), static_cast<int32_t>(text.size()), out.data(),
                                static_cast<int32_t>(out.size()), nullptr, status);
  EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
  out.resize(U_SUCCESS(status) ? static_cast<std::size_t>(length) : 0);
  return out;
}

TEST(UnicodeUpperCaseTableTest, EveryScalarValueMapsAsIcuMapsIt) {
  int mismatches = 0;
  for (UChar32 c = 0; c <= 0x10FFFF && mismatches < 10; ++c) {
    if (U_IS_SURROGATE(c)) continue;
    const std::string upper = to_unicode_upper(utf8_of(c));
    if (upper != icu_upper_of(c) || upper != icu_utf8_upper(utf8_of(c))) {
      ADD_FAILURE() << "U+" << std::hex << c;
      ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(UnicodeUpperCaseTableTest, NamedMappings) {
  struct Case {
    const char* name;
    std::string text;
    std::string upper;
  };
  const Case cases[] = {
      {"sharp s", "\xC3\x9F", "SS"},
      {"n preceded by apostrophe", "\xC5\x89",
       "\xCA\xBC"
       "N"},
      {"ffi ligature", "\xEF\xAC\x83", "FFI"},
      {"iota subscript", "\xCD\x85", "\xCE\x99"},
      {"greek iota dialytika tonos", "\xCE\x90", "\xCE\x99\xCC\x88\xCC\x81"},
      {"y diaeresis leaves Latin-1", "\xC3\xBF", "\xC5\xB8"},
      {"micro sign", "\xC2\xB5", "\xCE\x9C"},
      {"latin extended-A pair", "\xC4\x80\xC4\x81", "\xC4\x80\xC4\x80"},
      {"deseret four-byte", "\xF0\x90\x90\xA8", "\xF0\x90\x90\x80"},
      {"dotted capital I unchanged", "\xC4\xB0", "\xC4\xB0"},
      {"unassigned unchanged", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_unicode_upper(c.text), c.upper);
  }
}

TEST(UnicodeUpperCaseTableTest, TableHasTheShapeTheLookupNeeds) {
  using unicode::kUpperCaseExpansions;
  using unicode::kUpperCaseExpansionsSize;
  using unicode::kUpperCaseRuns;
  using unicode::kUpperCaseRunsSize;

  UVersionInfo version;
  u_getUnicodeVersion(version);
  char version_text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(version, version_text);
  EXPECT_STREQ(unicode::kUpperCaseUnicodeVersion, version_text);

  ASSERT_GT(kUpperCaseRunsSize, 0u);
  for (std::size_t i = 0; i < kUpperCaseRunsSize; ++i) {
    const unicode::UpperCaseRun& r = kUpperCaseRuns[i];
    SCOPED_TRACE(testing::Message()
                 << "run " << i << " from U+" << std::hex << static_cast<std::uint32_t>(r.first));
    EXPECT_LE(r.first, r.last);
    EXPECT_TRUE(r.stride == 1 || r.stride == 2);
    EXPECT_EQ((r.last - r.first) % r.stride, 0u);
    EXPECT_NE(r.delta, 0);
    if (i > 0) {
      EXPECT_LT(kUpperCaseRuns[i - 1].last, r.first);
    }
  }
  ASSERT_GT(kUpperCaseExpansionsSize, 0u);
  for (std::size_t i = 0; i < kUpperCaseExpansionsSize; ++i) {
    const unicode::UpperCaseExpansion& e = kUpperCaseExpansions[i];
    SCOPED_TRACE(testing::Message()
                 << "expansion of U+" << std::hex << static_cast<std::uint32_t>(e.code_point));
    std::size_t code_points = 0;
    for (char b : e.upper_utf8) code_points += (static_cast<unsigned char>(b) & 0xC0) != 0x80;
    EXPECT_GE(code_points, 2u);
    EXPECT_LE(code_points, 3u);
    if (i > 0) {
      EXPECT_LT(kUpperCaseExpansions[i - 1].code_point, e.code_point);
    }
  }
}

TEST(UnicodeUpperCaseTableTest, IllFormedTextMapsAsIcuMapsIt) {
  struct Case {
    const char* name;
    std::string text;
  };
  const Case cases[] = {
      {"lone continuation bytes",
       "a\x80\xBF"
       "b"},
      {"overlong two-byte",
       "\xC0\x80\xC1\xBF"
       "x"},
      {"overlong three-byte",
       "\xE0\x80\x80\xE0\x9F\xBF"
       "x"},
      {"overlong four-byte",
       "\xF0\x80\x80\x80\xF0\x8F\xBF\xBF"
       "x"},
      {"overlong lower-case letters stay", "\xC1\xA1\xE0\x81\xA1\xF0\x80\x81\xA1\xE0\x83\x9F"},
      {"surrogate encoded",
       "\xED\xA0\x80\xED\xBF\xBF"
       "x"},
      {"above U+10FFFF",
       "\xF4\x90\x80\x80\xF5\x80\x80\x80\xFF"
       "x"},
      {"truncated before a sharp s", "\xF0\x9F\x98\xC3\x9F"},
      {"truncated at end", "\xC3\xA9\xE2\x82"},
      {"lead byte then ASCII",
       "\xC3"
       "a\xE1\x88"
       "b"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_unicode_upper(c.text), icu_utf8_upper(c.text));
  }
}

TEST(UnicodeUpperCaseTableTest, RandomMixedBytesMapAsIcuMapsThem) {
  // Pieces that exercise every decoding branch; random strings of them, with random bytes mixed
  // in, must upper-case exactly as ICU does.
  const std::string_view pieces[] = {
      "a",           "Z",    "\xC3\x9F", "\xC5\x89", "\xEF\xAC\x83", "\xCE\x90", "\xF0\x90\x90\xA8",
      "\xC3",        "\xE2", "\xF0\x9F", "\x80",     "\xED\xA0",     "\xF4\x90", "\xE0\x80",
      "\xE0\x81\xA1"};
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> length(0, 12);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces));  // last: random byte
  std::uniform_int_distribution<int> byte(0, 255);
  int mismatches = 0;
  for (int round = 0; round < 20000 && mismatches < 10; ++round) {
    std::string text;
    for (int n = length(random); n > 0; --n) {
      const std::size_t p = piece(random);
      if (p == std::size(pieces)) {
        text.push_back(static_cast<char>(byte(random)));
      } else {
        text += pieces[p];
      }
    }
    if (to_unicode_upper(text) != icu_utf8_upper(text)) {
      std::string hex;
      for (unsigned char b : text) hex += testing::PrintToString(static_cast<int>(b)) + " ";
      ADD_FAILURE() << "bytes " << hex;
      ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tolmark::engines
