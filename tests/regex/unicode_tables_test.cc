// The build-time generated Unicode tables, checked code point by code point against ICU
// (which only this test links; the engine never does), plus the facts the parser relies on.
#include "regex/unicode_tables.h"

#include <gtest/gtest.h>
#include <unicode/uchar.h>

#include <map>
#include <set>
#include <vector>

#include "regex/char_set.h"
#include "regex/regex.h"
#include "regex/unicode.h"

namespace tolmark::regex {
namespace {

bool icu_word(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL)) {
    return true;
  }
  const int8_t type = u_charType(c);
  return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK ||
         type == U_COMBINING_SPACING_MARK || type == U_DECIMAL_DIGIT_NUMBER ||
         type == U_CONNECTOR_PUNCTUATION;
}

TEST(UnicodeTablesTest, ClassesAgreeWithIcuOnEveryCodePoint) {
  int mismatches = 0;
  for (UChar32 c = 0; c <= 0x10FFFF && mismatches < 10; ++c) {
    const auto cp = static_cast<char32_t>(c);
    if (word_chars().contains(cp) != icu_word(c) || is_word_unit(cp) != icu_word(c)) {
      ADD_FAILURE() << "word character U+" << std::hex << c;
      ++mismatches;
    }
    const bool icu_white_space = u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0;
    if (white_space_chars().contains(cp) != icu_white_space ||
        is_white_space(cp) != icu_white_space) {
      ADD_FAILURE() << "White_Space U+" << std::hex << c;
      ++mismatches;
    }
    if (decimal_digit_chars().contains(cp) != (u_charType(c) == U_DECIMAL_DIGIT_NUMBER)) {
      ADD_FAILURE() << "Nd U+" << std::hex << c;
      ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(UnicodeTablesTest, OrbitsGroupCodePointsBySimpleFold) {
  // Orbits of two or more: every code point whose fold differs from it, with its fold.
  std::map<char32_t, std::set<char32_t>> by_fold;
  for (UChar32 c = 0; c <= 0x10FFFF; ++c) {
    const UChar32 fold = u_foldCase(c, U_FOLD_CASE_DEFAULT);
    if (fold == c) continue;
    by_fold[static_cast<char32_t>(fold)].insert(static_cast<char32_t>(c));
    by_fold[static_cast<char32_t>(fold)].insert(static_cast<char32_t>(fold));
  }
  std::set<char32_t> in_orbit;
  int mismatches = 0;
  for (const auto& [fold, members] : by_fold) {
    const std::vector<char32_t> expected(members.begin(), members.end());
    for (char32_t m : members) {
      in_orbit.insert(m);
      if (case_orbit(m) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << "orbit of U+" << std::hex << static_cast<unsigned>(m);
      }
    }
  }
  for (char32_t c = 0; c <= kMaxCodePoint; ++c) {
    if (!in_orbit.count(c) && case_orbit(c).size() != 1 && ++mismatches <= 10) {
      ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c) << " should stand alone";
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(UnicodeTablesTest, NamedOrbits) {
  EXPECT_EQ(case_orbit(U'k'), (std::vector<char32_t>{U'K', U'k', 0x212A}));
  EXPECT_EQ(case_orbit(U'S'), (std::vector<char32_t>{U'S', U's', 0x017F}));
  EXPECT_EQ(case_orbit(U'i'), (std::vector<char32_t>{U'I', U'i'}));
  EXPECT_EQ(case_orbit(0x0130), (std::vector<char32_t>{0x0130}));
  EXPECT_EQ(case_orbit(0x00DF), (std::vector<char32_t>{0x00DF, 0x1E9E}));
  EXPECT_EQ(case_orbit(U'1'), (std::vector<char32_t>{U'1'}));
}

// The parser does not fold \d, \s, \w under (?i) because folding cannot change them.
TEST(UnicodeTablesTest, ClassEscapesAreClosedUnderCaseFolding) {
  for (const CharSet* set : {&word_chars(), &white_space_chars(), &decimal_digit_chars()}) {
    CharSet folded = *set;
    folded.add_case_orbits();
    EXPECT_TRUE(folded == *set);
  }
}

TEST(UnicodeTablesTest, StampNamesIcuUnicodeVersion) {
  UVersionInfo version;
  u_getUnicodeVersion(version);
  char text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(version, text);
  EXPECT_STREQ(unicode::kUnicodeVersion, text);
  EXPECT_EQ(unicode_version(), text);
}

}  // namespace
}  // namespace tolmark::regex
