// RegexSet: which lines match, where they begin, and the matches in them, on texts that show
// the line rules (CR LF, a lone CR, empty lines, no final line feed), \b at line ends and next
// to non-ASCII word characters, invalid UTF-8, patterns that match the empty string, and a
// DFA cache too small to hold its states, alone and shared by threads. Each row states the expected
// lines and is also checked against the pattern-by-pattern reference (set_reference.h).
#include "regex/regex_set.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/regex/set_reference.h"

namespace tolmark::regex {
namespace {

using testing::check_set_agrees;

struct SetCase {
  std::string name;
  std::vector<std::string_view> patterns;
  std::string text;
  std::vector<std::size_t> line_begins;  // of the matching lines
};

const std::vector<std::string_view> kWords = {"\\bcat\\b", "dog"};

TEST(RegexSetTest, MatchingLines) {
  const SetCase cases[] = {
      {"empty text", kWords, "", {}},
      {"one line without a line feed", kWords, "a cat", {0}},
      {"lines without a match are skipped", kWords, "x\ncat\ny\nhotdog\n", {2, 8}},
      {"CR LF: the CR is not in the line, cat ends at a line end", kWords, "a\r\ncat\r\nz", {3}},
      {"a lone CR stays in its line and is no word character", kWords, "x\rcat\ry", {0}},
      {"\\b fails inside a word", kWords, "concat\ncats\nthe cat.", {12}},
      {"\\b sees a Devanagari letter as a word character",
       kWords,
       "\xE0\xA4\x95"
       "cat\n"
       "\xE2\x80\x94"
       "cat",
       {7}},
      {"\\b sees a combining mark as a word character", kWords, "cat\xCC\x81\ncat", {6}},
      {"an invalid byte is no word character",
       kWords,
       "\xFF"
       "cat\xC3",
       {0}},
      {"a match never contains an invalid byte", {"c.t"}, "c\xFFt\nc\xC3\xA9t", {4}},
      {"an empty line matches a pattern that can match nothing", {"x*"}, "\n\na", {0, 1, 2}},
      {"no line after the final line feed", {"x*"}, "a\n", {0}},
      {"a pattern with \\s never reaches across the line feed", {"a\\sb"}, "a\nb\na b", {4}},
      {"a trailing CR is dropped before \\s can see it", {"a\\s"}, "a\r\na\r", {3}},
      {"a start search's lead never reaches back into the line before its hit",
       {"[a-z]{0,20}EY_R"},
       "ab\nxxEY_R\nEY_R",
       {3, 10}},
      {"nor past another search's start in that line",
       {"[a-z]+@", "[a-z]{0,20}EY_R"},
       "ab x@\nEY_R\n",
       {0, 6}},
      {"lines of many patterns",
       {"AKIA[0-9A-Z]{4}\\b", "\\bsk-\\w+", "[6-9]\\d{3}\\b"},
       "AKIAABCD\nxsk-1\n7\xE0\xA5\xA7\xE0\xA5\xA8\xE0\xA5\xA9 sk-2\nAKIAABCDE",
       {0, 15}},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto set = RegexSet::compile(c.patterns);
    ASSERT_TRUE(set.has_value());
    std::vector<std::size_t> begins;
    set->for_each_matching_line(c.text, [&](std::size_t begin, std::string_view line) {
      EXPECT_EQ(line.data(), c.text.data() + begin);
      begins.push_back(begin);
    });
    EXPECT_EQ(begins, c.line_begins);
    EXPECT_EQ(check_set_agrees(*set, c.text), "");
  }
}

TEST(RegexSetTest, MatchesInALineInPatternOrder) {
  const std::vector<std::string_view> patterns = {"b+", "a", "ab"};
  auto set = RegexSet::compile(patterns);
  ASSERT_TRUE(set.has_value());
  std::vector<std::pair<std::size_t, Match>> all;
  set->for_each_match("abab bb", [&](std::size_t i, Match m) { all.push_back({i, m}); });
  const std::vector<std::pair<std::size_t, Match>> expected = {
      {0, {1, 2}}, {0, {3, 4}}, {0, {5, 7}}, {1, {0, 1}}, {1, {2, 3}}, {2, {0, 2}}, {2, {2, 4}}};
  EXPECT_EQ(all, expected);
  std::vector<std::pair<std::size_t, Match>> leftmost;
  set->for_each_leftmost_match("abab bb", [&](std::size_t i, Match m) {
    leftmost.push_back({i, m});
  });
  const std::vector<std::pair<std::size_t, Match>> expected_leftmost = {
      {0, {1, 2}}, {1, {0, 1}}, {2, {0, 2}}};
  EXPECT_EQ(leftmost, expected_leftmost);
}

TEST(RegexSetTest, StopsWhenTheCallbackSaysSo) {
  const std::vector<std::string_view> patterns = {"x"};
  auto set = RegexSet::compile(patterns);
  ASSERT_TRUE(set.has_value());
  int calls = 0;
  set->for_each_matching_line("x\nx\nx", [&](std::size_t, std::string_view) {
    ++calls;
    return calls < 2;
  });
  EXPECT_EQ(calls, 2);
}

TEST(RegexSetTest, CompileErrorNamesThePattern) {
  const std::vector<std::string_view> patterns = {"ok", "also ok", "(broken", "x"};
  CompileError error;
  std::size_t index = 99;
  EXPECT_FALSE(RegexSet::compile(patterns, &error, &index).has_value());
  EXPECT_EQ(index, 2u);
  EXPECT_EQ(error.code, ErrorCode::kSyntax);
  EXPECT_EQ(error.offset, 0u);  // the unclosed group
  const std::vector<std::string_view> none;
  auto empty = RegexSet::compile(none);
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(check_set_agrees(*empty, "a\nb"), "");
}

// Every pattern begins with a literal, so the set skips 16 or 32 bytes at a time to where one
// may begin: hits, near misses and a one-byte literal at every offset of those blocks, and at
// the very end of the text.
TEST(RegexSetTest, SkipsToLiteralsAtEveryOffset) {
  const std::vector<std::string_view> patterns = {"\\bAKIA[0-9]{2}\\b", "sk-\\w+", "#"};
  auto set = RegexSet::compile(patterns);
  ASSERT_TRUE(set.has_value());
  const char* const kPlants[] = {"AKIA12", "xAKIA12", "AKIA123", "sk-", "sk-a", "s", "#", "AK"};
  std::string text;
  for (int line = 0; line < 400; ++line) {
    text += std::string(static_cast<std::size_t>(line % 67), line % 2 ? 'k' : ' ');
    text += kPlants[line % 8];
    text += line % 5 == 0 ? "\r\n" : "\n";
  }
  EXPECT_EQ(check_set_agrees(*set, text), "");
  for (const char* plant : kPlants) {
    const std::string tail = std::string(40, '.') + plant;
    EXPECT_EQ(check_set_agrees(*set, tail), "") << plant;
  }
}

// A scratch far too small for the states a text needs is cleared and rebuilt again and again;
// the answers must not change. One scratch serves two sets in turn, and threads share a set.
TEST(RegexSetTest, SmallCacheSharedScratchAndThreads) {
  const std::vector<std::string_view> a = {"\\b[a-z]{3,6}[0-9]{2,}\\b", "(x|y)+z",
                                           "\\w+@\\w+\\.in"};
  const std::vector<std::string_view> b = {"q[^q]{0,4}q", "\\d\\s\\d"};
  auto set_a = RegexSet::compile(a);
  auto set_b = RegexSet::compile(b);
  ASSERT_TRUE(set_a && set_b);
  std::string text;
  for (int i = 0; i < 300; ++i) {
    text += "abc" + std::to_string(i) +
            " xyxz q12q 1 2 a@b.in \xE0\xA4\x95"
            "ab12 x\xFF"
            "yz\n";
    text += std::string(i % 7, 'y') + "z" + (i % 3 == 0 ? "\r\n" : "\n");
  }
  RegexSet::Scratch tiny(1);
  EXPECT_EQ(check_set_agrees(*set_a, text, &tiny), "");
  EXPECT_EQ(check_set_agrees(*set_b, text, &tiny), "");
  EXPECT_EQ(check_set_agrees(*set_a, text, &tiny), "");
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&, t] { results[t] = check_set_agrees(t % 2 ? *set_a : *set_b, text); });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& r : results) EXPECT_EQ(r, "");
}

// What a search of `set` answers on `text`: each matching line, which patterns match in it and
// every match of each, as one string to compare.
std::string answers(const RegexSet& set, std::string_view text, RegexSet::Scratch* scratch) {
  std::string out;
  set.for_each_matching_line(text, *scratch, [&](std::size_t begin, std::string_view line) {
    std::vector<std::uint64_t> words;
    set.matching_patterns(line, *scratch, &words);
    out += std::to_string(begin) + " patterns " + std::to_string(words.at(0)) + ":";
    set.for_each_match(line, [&](std::size_t i, const Match& m) {
      out += " " + std::to_string(i) + "@" + std::to_string(m.begin) + "-" + std::to_string(m.end);
    });
    out += "\n";
  });
  return out;
}

// Threads that search one set at the same time share its DFA states: each is built once, by
// whichever thread needs it first. Here the set's states are bounded to a handful, and the
// first pattern's own DFAs need far more states than their bound (2^15), so the states are
// cleared again and again while other threads walk them. Every answer must still be what one
// thread gives with a set compiled on its own (states of its own, built in one thread).
TEST(RegexSetTest, ThreadsSharingClearedStatesAgreeWithOneThread) {
  const std::vector<std::string_view> patterns = {"(a|b)*a(a|b){14}", "\\b[a-z]{3,6}[0-9]{2,}\\b",
                                                  "(x|y)+z", "\\w+@\\w+\\.in", "b[ab]{2}c\\d"};
  std::mt19937 random(26);
  const std::string_view pieces[] = {
      "a",   "b",        "ab",     "ba", "abba",         "bbc7", " ",
      "xyz", "q1@w2.in", "kite42", "yz", "\xE0\xA4\x95", "\xFF", "\r\n" /* rare */,
      "\n"};
  std::vector<std::string> texts(8);
  for (std::size_t t = 0; t < texts.size(); ++t) {
    for (int i = 0; i < 3000; ++i) {
      const std::size_t k = random() % 100;  // line ends: 1 in 25 pieces
      texts[t] += pieces[k < 96 ? k % 13 : k < 99 ? 14 : 13];
    }
    // Long runs of a and b, which lead the first pattern's DFAs through new states at nearly
    // every byte.
    if (t % 2 == 1) {
      for (int i = 0; i < 6000; ++i) texts[t] += i % 300 == 299 ? '\n' : "ab"[random() % 2];
    }
  }
  auto alone = RegexSet::compile(patterns);
  auto shared = RegexSet::compile(patterns);
  ASSERT_TRUE(alone && shared);
  std::vector<std::string> expected;
  RegexSet::Scratch own;
  for (const std::string& text : texts) expected.push_back(answers(*alone, text, &own));

  constexpr std::size_t kThreads = 4;
  std::vector<std::vector<std::string>> got(kThreads, std::vector<std::string>(texts.size()));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      RegexSet::Scratch tiny(1);  // shared by the threads: they ask for the same bound
      // Each thread takes the texts in its own order, so that they build different states.
      for (std::size_t k = 0; k < texts.size(); ++k) {
        const std::size_t i = (k + 3 * t) % texts.size();
        got[t][i] = answers(*shared, texts[i], &tiny);
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < texts.size(); ++i) {
      EXPECT_EQ(got[t][i], expected[i]) << "thread " << t << ", text " << i;
    }
  }
}

}  // namespace
}  // namespace tolmark::regex
