#include "engines/clipboard_shield.h"

#include <gtest/gtest.h>

#include <string>

namespace tolmark::engines {
namespace {

TEST(ClipboardShieldTest, FreshShieldIsInactive) {
  ClipboardShield shield;
  EXPECT_FALSE(shield.is_active());
  EXPECT_FALSE(shield.protected_clip().has_value());
}

TEST(ClipboardShieldTest, KeepsFourCharactersAndReturnsThePlaceholder) {
  struct Case {
    const char* name;
    std::string copied;
    std::string preview;
  };
  const Case cases[] = {
      {"demonstration sample", "TEMP_DB_CREDENTIAL=sample-only-value",
       "TEMP...[PROTECTED_BRISVANE]"},
      {"exactly four", "ABCD", "ABCD...[PROTECTED_BRISVANE]"},
      {"two letters", "ab", "ab...[PROTECTED_BRISVANE]"},
      {"empty", "", "...[PROTECTED_BRISVANE]"},
      // Characters, not bytes: é (2 bytes), € (3 bytes), 😀 (4 bytes) stay whole.
      {"multi-byte", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80Z tail",
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80Z...[PROTECTED_BRISVANE]"},
      {"multi-byte cut after four", "\xE0\xA4\x86\xE0\xA4\xA7\xE0\xA4\xBE\xE0\xA4\xB0\xE0\xA4\xBE",
       "\xE0\xA4\x86\xE0\xA4\xA7\xE0\xA4\xBE\xE0\xA4\xB0...[PROTECTED_BRISVANE]"},
      {"line feed counts as a character", "a\nbcd", "a\nbc...[PROTECTED_BRISVANE]"},
      // Ill-formed UTF-8 never leaks into the preview as a broken sequence: each maximal
      // ill-formed part is one character, kept as U+FFFD.
      {"lone continuation byte",
       "\x80"
       "ABCD",
       "\xEF\xBF\xBD"
       "ABC...[PROTECTED_BRISVANE]"},
      {"truncated sequence", "A\xE2\x82", "A\xEF\xBF\xBD...[PROTECTED_BRISVANE]"},
      {"truncated then ascii",
       "\xE2\x82"
       "BCDE",
       "\xEF\xBF\xBD"
       "BCD...[PROTECTED_BRISVANE]"},
      {"surrogate encoding",
       "\xED\xA0\x80"
       "A",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "A"
       "...[PROTECTED_BRISVANE]"},
      // An overlong form cannot start a character: each byte is its own ill-formed part.
      {"overlong encoding",
       "\xE0\x80\xAF"
       "A",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
       "A"
       "...[PROTECTED_BRISVANE]"},
      // The second byte after F0 and F4 is limited: F0 90 and F4 8F start the first and last
      // four-byte characters, F0 8F (overlong) and F4 90 (above U+10FFFF) start none.
      {"first four-byte character",
       "\xF0\x90\x80\x80"
       "ABCD",
       "\xF0\x90\x80\x80"
       "ABC...[PROTECTED_BRISVANE]"},
      {"below the F0 limit", "\xF0\x8F\xBF\xBF",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD...[PROTECTED_BRISVANE]"},
      {"last character",
       "\xF4\x8F\xBF\xBF"
       "ABCD",
       "\xF4\x8F\xBF\xBF"
       "ABC...[PROTECTED_BRISVANE]"},
      {"above the F4 limit", "\xF4\x90\x80\x80",
       "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD...[PROTECTED_BRISVANE]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClipboardShield shield;
    EXPECT_EQ(shield.protect_copy(c.copied), "[PROTECTED_BY_KELUNDE_SHIELD]");
    EXPECT_TRUE(shield.is_active());
    ASSERT_TRUE(shield.protected_clip().has_value());
    EXPECT_EQ(shield.protected_clip()->masked_preview, c.preview);
  }
}

TEST(ClipboardShieldTest, SecondCopyReplacesTheFirst) {
  ClipboardShield shield;
  shield.protect_copy("FIRST secret");
  shield.protect_copy("NEXT secret");
  ASSERT_TRUE(shield.protected_clip().has_value());
  EXPECT_EQ(shield.protected_clip()->masked_preview, "NEXT...[PROTECTED_BRISVANE]");
  EXPECT_TRUE(shield.is_active());
}

}  // namespace
}  // namespace tolmark::engines
