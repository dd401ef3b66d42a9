// Record texts in messages: control characters escaped, everything else as received.
#include "updater/printable.h"

#include <gtest/gtest.h>

namespace tolmark::updater {
namespace {

TEST(PrintableTest, Table) {
  struct Row {
    std::string text;
    std::string printed;
  };
  const Row rows[] = {
      {"0.2.0", "0.2.0"},
      {"", ""},
      {"a\nb\tc\rd", "a\\nb\\tc\\rd"},
      {"\x1b[31mred", "\\u{1b}[31mred"},
      {std::string("nul\0end", 7), "nul\\u{0}end"},
      {"del\x7f", "del\\u{7f}"},
      {"back\\slash", "back\\slash"},  // Windows paths stay readable
      {"c1 \xC2\x85 \xC2\x9B", "c1 \\u{85} \\u{9b}"},
      {"kept: \xC2\xA0 \xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80",
       "kept: \xC2\xA0 \xC3\xA9 \xE2\x80\x94 \xF0\x9F\x98\x80"},
      {"lone lead at the end \xC2", "lone lead at the end \xC2"},
      // Bidirectional formatting characters would make a line read differently from its bytes.
      {"0.2.0\xE2\x80\xAE"
       "0.1.0",
       "0.2.0\\u{202e}0.1.0"},
      {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\x8E\xE2\x80\x8F",
       "\\u{202a}\\u{202b}\\u{202c}\\u{202d}\\u{200e}\\u{200f}"},
      {"\xE2\x81\xA6\xE2\x81\xA9 \xD8\x9C", "\\u{2066}\\u{2069} \\u{61c}"},
      {"kept: \xE2\x80\x8D \xE2\x81\xA5 \xE2\x80\xAF",
       "kept: \xE2\x80\x8D \xE2\x81\xA5 \xE2\x80\xAF"},
      {"cut short \xE2\x80", "cut short \xE2\x80"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(printable(row.text), row.printed);
  }
}

}  // namespace
}  // namespace tolmark::updater
