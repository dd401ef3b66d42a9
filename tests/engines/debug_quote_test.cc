#include "engines/debug_quote.h"

#include <gtest/gtest.h>

#include <string>

namespace tolmark::engines {
namespace {

TEST(DebugQuoteTest, EscapesExactlyTheDebugSet) {
  struct Case {
    const char* name;
    std::string text;
    std::string quoted;
  };
  const Case cases[] = {
      {"plain", "TGT-CORP-ADMIN", "\"TGT-CORP-ADMIN\""},
      {"empty", "", "\"\""},
      {"quote", "a\"b", "\"a\\\"b\""},
      {"backslash", "a\\b", "\"a\\\\b\""},
      {"line feed", "a\nb", "\"a\\nb\""},
      {"carriage return", "a\rb", "\"a\\rb\""},
      {"tab", "a\tb", "\"a\\tb\""},
      {"nul", std::string("a\0b", 3), "\"a\\0b\""},
      // Other control characters, DEL and non-ASCII text pass through unchanged.
      {"escape char",
       "a\x1b"
       "b",
       "\"a\x1b"
       "b\""},
      {"delete", "a\x7f", "\"a\x7f\""},
      {"non-ascii", "caf\xC3\xA9 \xE2\x82\xAC", "\"caf\xC3\xA9 \xE2\x82\xAC\""},
      {"single quote", "it's", "\"it's\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(debug_quoted(c.text), c.quoted);
  }
}

}  // namespace
}  // namespace tolmark::engines
