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
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(printable(row.text), row.printed);
  }
}

}  // namespace
}  // namespace tolmark::updater
