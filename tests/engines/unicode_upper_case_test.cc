#include "engines/unicode_upper_case.h"

#include <gtest/gtest.h>

#include <string>

namespace tolmark::engines {
namespace {

TEST(UnicodeUpperCaseTest, FullMapping) {
  struct Case {
    const char* name;
    std::string text;
    std::string upper;
  };
  const Case cases[] = {
      {"empty", "", ""},
      {"hex digest", "d1a5e88f2ebbf27d0123456789abcdef", "D1A5E88F2EBBF27D0123456789ABCDEF"},
      {"already upper", "ROGUE_ROOT_HASH", "ROGUE_ROOT_HASH"},
      {"sharp s grows",
       "stra\xC3\x9F"
       "e",
       "STRASSE"},
      {"ligature grows", "\xEF\xAC\x81", "FI"},
      {"dotless i root locale", "i\xC4\xB1", "II"},  // no Turkish dotted capital I
      {"greek final sigma", "\xCF\x82", "\xCE\xA3"},
      {"e acute", "caf\xC3\xA9", "CAF\xC3\x89"},
      {"symbols untouched", "+/=_- \t\n", "+/=_- \t\n"},
      {"nul kept", std::string("a\0b", 3), std::string("A\0B", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_unicode_upper(c.text), c.upper);
  }
}

TEST(UnicodeUpperCaseTest, IllFormedBytesPassThrough) {
  EXPECT_EQ(to_unicode_upper("ab\xFF\xC3(cd\xE2\x82"), "AB\xFF\xC3(CD\xE2\x82");
}

TEST(UnicodeUpperCaseTest, LongTextIsMappedWhole) {
  // Longer than one ICU piece, with a multi-byte character across the cut.
  std::string text(kUnicodeUpperPieceBytes, 'a');
  text.replace(text.size() - 1, 1, "\xC3\x9F");  // ß straddles the first piece's end
  text += "z";
  const std::string upper = to_unicode_upper(text);
  ASSERT_EQ(upper.size(), text.size());
  EXPECT_EQ(upper.find_first_not_of('A'), text.size() - 3);
  EXPECT_EQ(upper.substr(upper.size() - 3), "SSZ");
}

}  // namespace
}  // namespace tolmark::engines
