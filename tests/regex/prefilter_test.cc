// Prefilter tests: what is extracted from the product's patterns and a few others, the literal
// search against std::string_view::find, and soundness (never a missed match) by comparing
// searches with the prefilter against the backtracking reference, which has none.
#include "regex/prefilter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "regex/compile.h"
#include "regex/literal_search.h"
#include "regex/parse.h"
#include "regex/program.h"
#include "tests/regex/backtrack.h"

namespace tolmark::regex {
namespace {

Program compile_for_test(const std::string& pattern) {
  CompileError error;
  auto tree = parse_pattern(pattern, &error);
  Program program;
  EXPECT_TRUE(tree && compile_program(*tree, &program, &error)) << error.reason;
  return program;
}

struct ExtractionCase {
  std::string pattern;
  std::string prefix;
  std::string required;
  bool skips_to_required;
  bool needs_nonword_before;
};

TEST(PrefilterTest, Extraction) {
  const ExtractionCase cases[] = {
      {"\\bAKIA[0-9A-Z]{16}\\b", "AKIA", "", false, true},
      {"\\bsk_live_[0-9a-zA-Z]{24,}\\b", "sk_live_", "", false, true},
      {"-----BEGIN (RSA|OPENSSH|EC) PRIVATE KEY-----", "-----BEGIN ", "", false, false},
      {"\\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}\\b", "", "@", true, false},
      {"(?i)(\\b(or|and)\\b\\s+['\\d]+\\s*=\\s*['\\d]+)", "", "=", true, true},
      {"(?i)(\\bunion\\s+(all\\s+)?select\\b)", "", "", false, true},
      {"\\b(\\+91[-\\s]?)?[6-9]\\d{9}\\b", "", "", false, false},  // + is not a word character
      {"(--|#|/\\*.*\\*/)", "", "", false, false},
      {"(?:ab|ac)d", "a", "", false, false},
      {"a+b#", "a", "", false, false},
      {"[ab]+c", "", "c", true, false},
      {"[ab]+b", "", "b", false, false},  // b may occur before the required b: no skipping
      {"x(?:ab){2}y", "xababy", "", false, false},
  };
  for (const ExtractionCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    const Program program = compile_for_test(c.pattern);
    EXPECT_EQ(program.prefilter.prefix(), c.prefix);
    EXPECT_EQ(program.prefilter.required(), c.required);
    EXPECT_EQ(program.prefilter.skips_to_required(), c.skips_to_required);
    EXPECT_EQ(program.prefilter.needs_nonword_before(), c.needs_nonword_before);
    EXPECT_FALSE(program.prefilter.matches_empty());
  }
}

TEST(PrefilterTest, EmptyMatchingPatternsSkipNothing) {
  for (const std::string pattern : {"a*", "(?:ab)?", "\\b", "x{0}"}) {
    SCOPED_TRACE(pattern);
    const Program program = compile_for_test(pattern);
    EXPECT_TRUE(program.prefilter.matches_empty());
    EXPECT_EQ(program.prefilter.first_byte_count(), 256);
    Prefilter::Cursor cursor;
    EXPECT_EQ(program.prefilter.next_candidate("xyz", 1, cursor), 1u);
  }
}

TEST(PrefilterTest, LiteralSearchAgreesWithStringFind) {
  std::mt19937 random(20261215);
  const std::string needles[] = {"@", "sk-", "AKIA", "-----BEGIN ", "aaaa", "ab", "\xE0\xA5\xAF"};
  for (const std::string& needle : needles) {
    const LiteralSearch search(needle);
    for (int round = 0; round < 300; ++round) {
      // Haystacks around the 16- and 32-byte block sizes (every other round longer, so that
      // the block loops run many rounds), built from pieces of the needle.
      std::string haystack;
      const std::size_t length = random() % (round % 2 == 0 ? 70 : 300);
      while (haystack.size() < length) {
        const std::size_t cut = random() % (needle.size() + 1);
        haystack +=
            random() % 3 == 0 ? needle.substr(0, cut) : std::string(1, "ab-@ K"[random() % 6]);
      }
      for (std::size_t from = 0; from <= haystack.size() + 1; ++from) {
        ASSERT_EQ(search.find(haystack, from), std::string_view(haystack).find(needle, from))
            << "needle \"" << needle << "\" haystack \"" << haystack << "\" from " << from;
      }
    }
  }
}

// Random texts from pieces that matter to the rules; with the prefilter every search must
// still find exactly what the reference (which skips nothing) finds.
TEST(PrefilterTest, NeverMissesAMatch) {
  const std::string patterns[] = {
      "\\b[2-9]{1}[0-9]{3}[-\\s]?[0-9]{4}[-\\s]?[0-9]{4}\\b",
      "\\b[A-Z]{5}[0-9]{4}[A-Z]{1}\\b",
      "\\b(\\+91[-\\s]?)?[6-9]\\d{9}\\b",
      "\\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}\\b",
      "\\bAKIA[0-9A-Z]{4}\\b",
      "\\bsk-[a-zA-Z0-9]{3,}\\b",
      "-----BEGIN (RSA|EC) KEY-----",
      "(?i)(\\b(or|and)\\b\\s+['\\d]+\\s*=\\s*['\\d]+)",
      "(?i)(\\bunion\\s+(all\\s+)?select\\b)",
      "(--|#|/\\*.*\\*/)",
      "(?i)(\\b(pg_sleep|sleep|waitfor\\s+delay)\\b)",
      "a+@b",
      "[^a]=",
      "(?i)k+=",
      "\\Bx@",
      "(?:ab|ac)d",
  };
  const std::string pieces[] = {
      "a",        "b",         "k",        "K",           "\xE2\x84\xAA",
      "\xC5\xBF", "Z",         "AKIA",     "ABCDE",       "sk-",
      "9",        "98765",     "1",        "0",           "\xE0\xA5\xAF",
      " ",        "\xC2\xA0",  "\n",       "-",           "--",
      "/*",       "*/",        "#",        "@",           ".",
      "=",        "'",         "_",        "+91 ",        "or ",
      "OR",       "and",       "union ",   "SELECT",      "sleep",
      "pg_",      "delay",     "waitfor ", "-----BEGIN ", "RSA",
      "EC",       " KEY-----", "x",        "\xFF",        "\xE2\x82",
      "co",
  };
  std::mt19937 random(4242);
  for (const std::string& pattern : patterns) {
    SCOPED_TRACE(pattern);
    CompileError error;
    auto regex = Regex::compile(pattern, &error);
    auto tree = parse_pattern(pattern, &error);
    ASSERT_TRUE(regex && tree) << error.reason;
    int failures = 0;
    for (int round = 0; round < 400 && failures < 5; ++round) {
      std::string text;
      const int count = static_cast<int>(random() % 16);
      for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
      for (std::size_t start = 0; start <= text.size(); start += 1 + random() % 4) {
        const auto expected = backtrack_find(*tree, text, start);
        const auto actual = regex->find(text, start);
        if (expected != actual) {
          ++failures;
          ADD_FAILURE() << "text \"" << text << "\" start " << start;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolmark::regex
