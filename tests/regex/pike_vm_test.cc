// Pike VM tests through the public API: inputs that make backtracking engines blow up (they
// finish here, so a regression to backtracking would hang this test), long texts where the
// prefilter skips most of the way, \b at the edge of skipped text, and thread priorities.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "regex/regex.h"

namespace tolmark::regex {
namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct VmCase {
  std::string name;  // what the row shows
  std::string pattern;
  std::string text;
  std::size_t start;
  std::optional<Match> expected;
};

TEST(PikeVmTest, Cases) {
  const std::string comments = repeat("/* ", 20000);
  const std::string dots = repeat("a.", 20000);
  const std::string filler = repeat("x", 100000);
  const VmCase cases[] = {
      {"unclosed comments", "(--|#|/\\*.*\\*/)", comments, 0, std::nullopt},
      {"closed at the very end", "(--|#|/\\*.*\\*/)", comments + "*/", 0,
       Match{0, comments.size() + 2}},
      {"e-mail without a domain", "\\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}\\b",
       dots + "@", 0, std::nullopt},
      {"e-mail with one", "\\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}\\b", dots + "@b.cd",
       0, Match{0, dots.size() + 5}},
      {"nested stars", "(a*)*b", repeat("a", 5000), 0, std::nullopt},
      {"overlapping alternatives", "(a|aa)*c", repeat("a", 5000), 0, std::nullopt},
      {"deeply nested loops", "(?:(?:(?:a*)*)+)*x", repeat("a", 5000) + "x", 0, Match{0, 5001}},
      {"match after a long skip", "\\bAKIA[0-9A-Z]{16}\\b", filler + " AKIAIOSFODNN7EXAMPLE", 0,
       Match{filler.size() + 1, filler.size() + 21}},
      {"no boundary after a skip", "\\bAKIA[0-9A-Z]{16}\\b", filler + "AKIAIOSFODNN7EXAMPLE", 0,
       std::nullopt},
      {"start inside skipped text", "\\bAKIA[0-9A-Z]{16}\\b",
       "AKIAIOSFODNN7EXAMPLE " + filler + " AKIAIOSFODNN7EXAMPLF", 5,
       Match{filler.size() + 22, filler.size() + 42}},
      {"\\b sees the byte before a start", "\\b[a-z]+@x\\.io\\b", "ab@x.io", 1, std::nullopt},
      {"run before the required literal", "\\b[a-z]+@x\\.io\\b", filler + " ab@x.io", 0,
       Match{filler.size() + 1, filler.size() + 8}},
      {"lower priority thread is cut", "a(?:b|bc)", "abc", 0, Match{0, 2}},
      {"first alternative wins the loop", "(?:x|xy|xyz)+", "xyzxy", 0, Match{0, 1}},
      {"greedy then shorter", "a.*b", "a1b2b3", 0, Match{0, 5}},
      {"lazy", "a.*?b", "a1b2b3", 0, Match{0, 3}},
      {"later start does not replace earlier", "b|abc", "abc", 0, Match{0, 3}},
  };
  for (const VmCase& c : cases) {
    SCOPED_TRACE(c.name);
    CompileError error;
    auto regex = Regex::compile(c.pattern, &error);
    ASSERT_TRUE(regex.has_value()) << error.reason;
    EXPECT_EQ(regex->find(c.text, c.start), c.expected);
  }
}

TEST(PikeVmTest, CountsEveryMatchOfALongText) {
  auto regex = Regex::compile("\\b[6-9]\\d{9}\\b");
  ASSERT_TRUE(regex.has_value());
  const std::string text = repeat("call 9876543210, not 98765432101 or x9876543210.\n", 2000);
  int count = 0;
  for (const Match& m : regex->find_all(text)) {
    EXPECT_EQ(text.substr(m.begin, m.size()), "9876543210");
    ++count;
  }
  EXPECT_EQ(count, 2000);
}

}  // namespace
}  // namespace tolmark::regex
