// The output formats' escapes, one table per format: what a hostile file name or matched text
// may contain (quotes, control characters, invalid UTF-8, formula starts) and what each format
// must make of it.
#include "scan/escape.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace tolmark::scan {
namespace {

struct Case {
  std::string_view in;
  std::string_view out;
};

template <typename Append>
void check(Append append, std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in));
    std::string out = "<";  // appends, never replaces
    append(out, c.in);
    EXPECT_EQ(out, "<" + std::string(c.out));
  }
}

TEST(EscapeTest, JsonString) {
  using namespace std::string_view_literals;
  check(append_json_string, {
                                {"", R"("")"},
                                {R"(a"b\c)", R"("a\"b\\c")"},
                                {"tab\there\nnl", R"("tab\there\nnl")"},
                                {"\x1b[31m", R"("\u001B[31m")"},
                                {"\0"sv, R"("\u0000")"},
                                {"caf\xC3\xA9", "\"caf\xC3\xA9\""},
                                {"bad\xFF", R"("bad\ufffd")"},
                                {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},
                            });
}

// Long texts are checked many bytes at a time: each byte that needs care, at every place in and
// around such a block, and the bytes at the edges of the plain range, come out as in a short
// text.
TEST(EscapeTest, JsonStringLong) {
  using namespace std::string_view_literals;
  const Case cases[] = {
      {"\"", R"(\")"},       {"\\", R"(\\)"},          {"\n", R"(\n)"},
      {"\x1f", R"(\u001F)"}, {"\0"sv, R"(\u0000)"},    {" ", " "},
      {"\x7f", "\x7f"},      {"\xC3\xA9", "\xC3\xA9"}, {"\xFF", R"(\ufffd)"},
      {"\x80", R"(\ufffd)"},
  };
  for (const Case& c : cases) {
    for (std::size_t at = 0; at < 40; ++at) {
      SCOPED_TRACE(std::string(c.in) + " at " + std::to_string(at));
      const std::string before(at, 'a');
      const std::string after(40 - at, 'b');
      std::string out;
      append_json_string(out, before + std::string(c.in) + after);
      EXPECT_EQ(out, "\"" + before + std::string(c.out) + after + "\"");
    }
  }
}

TEST(EscapeTest, TerminalText) {
  check(append_terminal_text, {
                                  {"plain text", "plain text"},
                                  {"\x1b[2J", "\\x1B[2J"},
                                  {"a\rb", "a\\x0Db"},
                                  {"\x7f", "\\x7F"},
                                  {"\xC2\x9B", "\\xC2\\x9B"},
                                  {"caf\xC3\xA9", "caf\xC3\xA9"},
                                  {"\xFF", "\\xFF"},
                              });
}

TEST(EscapeTest, CsvField) {
  check(append_csv_field, {
                              {"plain", "plain"},
                              {"a,b", R"("a,b")"},
                              {R"(say "hi")", R"("say ""hi""")"},
                              {"two\nlines", "\"two\nlines\""},
                              {"=SUM(A1)", "\"'=SUM(A1)\""},
                              {"+1", R"("'+1")"},
                              {"@cmd", R"("'@cmd")"},
                              {"-2+3+cmd|' -c calc'!A0", R"("'-2+3+cmd|' -c calc'!A0")"},
                              {"\tx", "\"'\tx\""},
                              {"\rx", "\"'\rx\""},
                              {"a-b", "a-b"},
                              {"\x1b]0;title\x07", "\\x1B]0;title\\x07"},
                              {"bad\xFF,caf\xC3\xA9", "\"bad\\xFF,caf\xC3\xA9\""},
                          });
}

TEST(EscapeTest, UriPath) {
  check(append_uri_path, {
                             {"src/a-b_c.~d", "src/a-b_c.~d"},
                             {"a b", "a%20b"},
                             {"100%", "100%25"},
                             {"x?y#z", "x%3Fy%23z"},
                             {"caf\xC3\xA9", "caf%C3%A9"},
                         });
}

}  // namespace
}  // namespace tolmark::scan
