// What the engine matches: every matching edge case of the personal-data, secret and SQL rule
// tables, the Unicode meaning of \d \s \w \b and (?i), `.`, leftmost-first preference,
// repeats, invalid UTF-8, search start offsets and the iterator of successive matches.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/regex.h"

namespace tolmark::regex {
namespace {

// The product's rule patterns, exactly as the engines compile them.
constexpr const char* kAadhaar = "\\b[2-9]{1}[0-9]{3}[-\\s]?[0-9]{4}[-\\s]?[0-9]{4}\\b";
constexpr const char* kPan = "\\b[A-Z]{5}[0-9]{4}[A-Z]{1}\\b";
constexpr const char* kPhone = "\\b(\\+91[-\\s]?)?[6-9]\\d{9}\\b";
constexpr const char* kEmail = "\\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\\.[a-zA-Z]{2,}\\b";
constexpr const char* kAws = "\\bAKIA[0-9A-Z]{16}\\b";
constexpr const char* kOpenAi = "\\bsk-[a-zA-Z0-9]{32,}\\b";
constexpr const char* kGitHub = "\\bghp_[a-zA-Z0-9]{36}\\b";
constexpr const char* kSlack = "\\bxox[baprs]-[0-9a-zA-Z]{10,}\\b";
constexpr const char* kPem = "-----BEGIN (RSA|OPENSSH|EC) PRIVATE KEY-----";
constexpr const char* kStripe = "\\bsk_live_[0-9a-zA-Z]{24,}\\b";
constexpr const char* kTautology = "(?i)(\\b(or|and)\\b\\s+['\\d]+\\s*=\\s*['\\d]+)";
constexpr const char* kUnion = "(?i)(\\bunion\\s+(all\\s+)?select\\b)";
constexpr const char* kDdl = "(?i)(\\bdrop\\s+(table|database|schema)\\b|\\btruncate\\s+table\\b)";
constexpr const char* kComment = "(--|#|/\\*.*\\*/)";
constexpr const char* kSleep = "(?i)(\\b(pg_sleep|sleep|waitfor\\s+delay)\\b)";

struct Case {
  std::string pattern;
  std::string text;
  std::string matches;  // the matched texts, joined by " | "; empty for no match
};

std::string all_matches(const Regex& regex, std::string_view text) {
  std::string out;
  for (const Match& m : regex.find_all(text)) {
    if (!out.empty()) out += " | ";
    out += std::string(text.substr(m.begin, m.size()));
  }
  return out;
}

void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE("pattern " + c.pattern + " text \"" + c.text + "\"");
    CompileError error;
    auto regex = Regex::compile(c.pattern, &error);
    ASSERT_TRUE(regex.has_value()) << error.reason << " at " << error.offset;
    EXPECT_EQ(all_matches(*regex, c.text), c.matches);
  }
}

const std::string k32 = "abcdefghijABCDEFGHIJ0123456789xy";  // 32 alphanumerics
const std::string k36 = k32 + "zZ09";

TEST(SemanticsTest, PersonalDataRules) {
  run_cases({
      {kAadhaar, "2345-6789-0123", "2345-6789-0123"},
      {kAadhaar, "234567890123", "234567890123"},
      {kPhone, "234567890123", ""},  // no boundary inside a run of digits
      {kAadhaar, "1234 5678 9012", ""},
      {kAadhaar, "9876543210123", ""},
      {kPhone, "9876543210123", ""},
      {kAadhaar, "9876 5432 1098 7654", "9876 5432 1098"},
      {kAadhaar,
       "2345\xC2\xA0"
       "6789\xC2\xA0"
       "0123",
       "2345\xC2\xA0"
       "6789\xC2\xA0"
       "0123"},
      {kAadhaar, "2345\n6789\n0123", "2345\n6789\n0123"},
      {kAadhaar,
       "2345\xE2\x80\xA8"
       "6789\t0123",
       "2345\xE2\x80\xA8"
       "6789\t0123"},
      {kAadhaar, "2345--6789-0123", ""},
      {kAadhaar,
       "\xE0\xA5\xAF"
       "876 5432 1098",
       ""},  // Devanagari nine is not [2-9]
      {kAadhaar, "User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F", "9876 5432 1098"},
      {kPan, "User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F", "ABCDE1234F"},
      {kPhone, "User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F", ""},
      {kPan, "abcde1234f", ""},
      {kPan, "ABCDE1234FG", ""},
      {kPhone, "+91 9876543210", "9876543210"},
      {kPhone, "x+91 9876543210", "+91 9876543210"},
      {kPhone, "x+91-9876543210", "+91-9876543210"},
      {kPhone, "call 9876543210 or 8765432109", "9876543210 | 8765432109"},
      {kPhone, "09876543210", ""},
      {kPhone, "5876543210", ""},
      // Nine Devanagari digits after the first ASCII digit (three bytes each).
      {kPhone,
       "9\xE0\xA5\xAE\xE0\xA5\xAD\xE0\xA5\xAC\xE0\xA5\xAB\xE0\xA5\xAA\xE0\xA5\xA9\xE0\xA5\xA8"
       "\xE0\xA5\xA7\xE0\xA5\xA6",
       "9\xE0\xA5\xAE\xE0\xA5\xAD\xE0\xA5\xAC\xE0\xA5\xAB\xE0\xA5\xAA\xE0\xA5\xA9\xE0\xA5\xA8"
       "\xE0\xA5\xA7\xE0\xA5\xA6"},
      {kPhone, "9876543210\xE0\xA5\xAB", ""},  // a tenth (Devanagari) digit: no boundary
      {kEmail, "john.doe@example.in", "john.doe@example.in"},
      {kEmail, "write to a.b-c+d@mail.example.co, please", "a.b-c+d@mail.example.co"},
      {kEmail, "user@host.c", ""},
      {kEmail, "a@b.cc x@y.zz", "a@b.cc | x@y.zz"},
  });
}

TEST(SemanticsTest, SecretRules) {
  run_cases({
      {kAws, "AKIAIOSFODNN7EXAMPLE", "AKIAIOSFODNN7EXAMPLE"},
      {kAws, "key=\"AKIAIOSFODNN7EXAMPLE\";", "AKIAIOSFODNN7EXAMPLE"},
      {kAws, "AKIAIOSFODNN7EXAMPLEX", ""},
      {kAws, "AKIAIOSFODNN7EXAMPLE7", ""},
      {kAws, "xAKIAIOSFODNN7EXAMPLE", ""},
      {kAws, "7AKIAIOSFODNN7EXAMPLE", ""},
      {kAws, "_AKIAIOSFODNN7EXAMPLE", ""},
      {kAws, "AKIAIOSFODNN7EXAMPLE AKIAI0SFODNN7EXAMPLE",
       "AKIAIOSFODNN7EXAMPLE | AKIAI0SFODNN7EXAMPLE"},
      {kOpenAi, "sk-" + k32, "sk-" + k32},
      {kOpenAi, "sk-" + k36 + "more", "sk-" + k36 + "more"},
      {kOpenAi, "sk-abcd-" + k32, ""},
      {kOpenAi, "sk-abcd_" + k32, ""},
      {kGitHub, "ghp_" + k36, "ghp_" + k36},
      {kGitHub, "ghp_" + k36 + "x", ""},
      {kSlack, "xoxb-1234567890", "xoxb-1234567890"},
      {kSlack, "token xoxs-12345abcde!", "xoxs-12345abcde"},
      {kSlack, "xoxz-1234567890", ""},
      {kSlack, "xoxb-123456789", ""},
      {kPem, "-----BEGIN RSA PRIVATE KEY-----", "-----BEGIN RSA PRIVATE KEY-----"},
      {kPem, "-----BEGIN OPENSSH PRIVATE KEY-----", "-----BEGIN OPENSSH PRIVATE KEY-----"},
      {kPem, "x-----BEGIN EC PRIVATE KEY-----x", "-----BEGIN EC PRIVATE KEY-----"},
      {kPem, "-----begin rsa private key-----", ""},
      {kPem, "-----BEGIN PRIVATE KEY-----", ""},
      {kPem, "-----BEGIN DSA PRIVATE KEY-----", ""},
      {kStripe, "sk_live_" + k32.substr(0, 24), "sk_live_" + k32.substr(0, 24)},
      {kStripe, "sk_live_" + k32.substr(0, 23), ""},
  });
}

TEST(SemanticsTest, SqlRules) {
  run_cases({
      {kTautology, "SELECT * FROM employees WHERE dept = 'Finance' OR 1=1;", "OR 1=1"},
      {kTautology, "select * from t where a=1 or '1'='1'", "or '1'='1'"},
      {kTautology, "OR 1 = 1", "OR 1 = 1"},
      {kTautology, "a=1 AND 2=3", "AND 2=3"},
      {kTautology, "x oR\t\xD9\xA1=\xD9\xA1", "oR\t\xD9\xA1=\xD9\xA1"},  // Arabic-Indic digits
      {kTautology, "SELECT * FROM t WHERE a='x' OR 'a'='a'", ""},
      {kTautology, "ORDER BY 1=1", ""},
      {kTautology, "1 OR 1=1; DROP TABLE x; --", "OR 1=1"},
      {kUnion, "SELECT 1 UNION ALL SELECT password FROM users", "UNION ALL SELECT"},
      {kUnion, "UNIONSELECT", ""},
      {kUnion, "union\nselect", "union\nselect"},
      {kUnion, "union selected", ""},
      {kDdl, "drop   database prod", "drop   database"},
      {kDdl, "DROP INDEX idx", ""},
      {kDdl, "Truncate Table t", "Truncate Table"},
      {kComment, "SELECT '#1'", "#"},
      {kComment, "SELECT /* hint */ 1 /* x */", "/* hint */ 1 /* x */"},
      {kComment, "SELECT /* a\n*/ 1", ""},
      {kComment, "SELECT a -- x /* y */", "-- | /* y */"},
      {kSleep, "SELECT pg_sleep(5)", "pg_sleep"},
      {kSleep, "WAITFOR DELAY '0:0:5'", "WAITFOR DELAY"},
      {kSleep,
       "waitfor\xC2\xA0"
       "delay",
       "waitfor\xC2\xA0"
       "delay"},
      {kSleep, "sleeping beauty", ""},
      {kSleep, "x_sleep(1)", ""},
      {kSleep, "x \xC5\xBFleep(5)", "\xC5\xBFleep"},  // long s folds to s
      {kSleep, "PG_\xC5\xBFLEEP", "PG_\xC5\xBFLEEP"},
      {kSleep, "", ""},
  });
}

TEST(SemanticsTest, UnicodeClasses) {
  run_cases({
      {"\\d", "\xD9\xA3 \xE0\xA5\xA6 \xEF\xBC\x90", "\xD9\xA3 | \xE0\xA5\xA6 | \xEF\xBC\x90"},
      {"\\d", "\xE2\x85\xAB \xC2\xB2", ""},  // Roman numeral (Nl), superscript two (No)
      {"[0-9]", "\xE0\xA5\xAB", ""},
      {"\\D", "a\xE0\xA5\xAB", "a"},
      {"\\s", "\xC2\xA0|\xE2\x80\xA8|\xC2\x85|\xE3\x80\x80|\x0B",
       "\xC2\xA0 | \xE2\x80\xA8 | \xC2\x85 | \xE3\x80\x80 | \x0B"},
      {"\\s", "\xE2\x80\x8B", ""},  // zero-width space is not White_Space
      {"\\S+",
       "a\xE2\x80\x8B"
       "b c",
       "a\xE2\x80\x8B"
       "b | c"},
      {"\\w+", "e\xCC\x81_\xE2\x80\x8D\xE2\x80\xBF\xC3\xA9-x",
       "e\xCC\x81_\xE2\x80\x8D\xE2\x80\xBF\xC3\xA9 | x"},  // mark, Pc, ZWJ, letter
      {"\\W", "a-b", "-"},
      {"\\bb",
       "\xC3\xA9"
       "b -b",
       "b"},                         // é is a word character
      {"x\\b", "x\xCC\x81 x", "x"},  // a combining mark continues the word
      {"\\Bb", "ab b", "b"},
      // \b inside a match looks at the character just consumed, not at the one before the
      // match: a word starts right after "-", and none starts between x and y.
      {"-\\bx", "a-x", "-x"},
      {"x\\by", "xy", ""},
      {"[a-z]", "\xC3\xA9", ""},
      {"[^a]", "\xC3\xA9", "\xC3\xA9"},
      {"[\\d_]+",
       "_\xE0\xA5\xAB"
       "1",
       "_\xE0\xA5\xAB"
       "1"},
      {"[^\\s]+",
       "ab\xC2\xA0"
       "cd",
       "ab | cd"},
      {".", "\n\r\xC3\xA9", "\r | \xC3\xA9"},
      {"\xC3\xA9+", "\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9"},
  });
}

TEST(SemanticsTest, CaseInsensitiveUsesSimpleFolding) {
  run_cases({
      {"(?i)k", "K k \xE2\x84\xAA", "K | k | \xE2\x84\xAA"},  // Kelvin sign
      {"(?i)\xE2\x84\xAA", "K k", "K | k"},
      {"(?i)s", "S s \xC5\xBF", "S | s | \xC5\xBF"},           // long s
      {"(?i)i", "I i \xC4\xB0 \xC4\xB1", "I | i"},             // dotted and dotless I stay apart
      {"(?i)\xC3\x9F", "ss SS \xE1\xBA\x9E", "\xE1\xBA\x9E"},  // ß matches ẞ, never ss
      {"(?i)\xCF\x83", "\xCE\xA3\xCF\x82", "\xCE\xA3 | \xCF\x82"},  // sigma's three forms
      {"(?i)[a-z]+", "KELVIN\xE2\x84\xAA", "KELVIN\xE2\x84\xAA"},
      {"(?i)[^k]",
       "\xE2\x84\xAA"
       "Kx",
       "x"},
      {"(?i)\\W", "\xE2\x84\xAA-", "-"},
      {"k", "K\xE2\x84\xAA", ""},
      {"(?i)union", "UnIoN", "UnIoN"},
  });
}

TEST(SemanticsTest, LeftmostFirstAndRepeats) {
  run_cases({
      {"a|ab", "ab", "a"},
      {"ab|a", "ab", "ab"},
      {"(a|ab)(c|bcd)", "abcd", "abcd"},
      {"(?:a|ab)(?:c|bcd)(d*)", "abcd", "abcd"},
      {"a+?", "aaa", "a | a | a"},
      {"a*?b", "aab", "aab"},
      {"/\\*.*?\\*/", "/* a */ b */", "/* a */"},
      {"/\\*.*\\*/", "/* a */ b */", "/* a */ b */"},
      {"a{2,3}", "aaaaaaa", "aaa | aaa"},
      {"a{2,}", "aaaaa", "aaaaa"},
      {"a{2,}?", "aaaaa", "aa | aa"},
      {"a{0,2}b", "aaab", "aab"},
      {"(?:ab){2}", "ababab", "abab"},
      {"x{0}y", "xy", "y"},
      {"(a|)+b", "aab", "aab"},
      {"(?:a?|b)*c", "abc", "abc"},
      {"aa", "aaaaa", "aa | aa"},
      {"\\bab", "abab ab", "ab | ab"},
  });
}

TEST(SemanticsTest, InvalidUtf8IsNeverMatched) {
  run_cases({
      {".", "\xFF", ""},
      {"a.c",
       "a\xFF"
       "c",
       ""},
      {"\\W", "\xFF", ""},
      {"[^a]", "\xE2\x82", ""},
      {"\\bb",
       "\xFF"
       "b",
       "b"},  // an invalid byte is not a word character
      {"b\\b", "b\xFF", "b"},
      {"a",
       "\xE2\x82"
       "a",
       "a"},
      {".+",
       "ab\xFF"
       "cd\xE2\x82\xAC",
       "ab | cd\xE2\x82\xAC"},
      {"/", "\xC0\xAF", ""},                                 // overlong form of /
      {".", "\xED\xA0\x80", ""},                             // encoded surrogate
      {".", "\xF4\x90\x80\x80", ""},                         // above U+10FFFF
      {"\\S+", "\xF0\x9F\x98\x80\x80", "\xF0\x9F\x98\x80"},  // stray continuation byte
  });
}

struct SpanCase {
  std::string pattern;
  std::string text;
  std::vector<Match> spans;
};

TEST(SemanticsTest, IteratorSpansIncludingEmptyMatches) {
  const SpanCase cases[] = {
      {"a*", "baa", {{0, 0}, {1, 3}, {3, 3}}},
      {"", "\xC3\xA9", {{0, 0}, {2, 2}}},  // steps over a whole character
      {"\\b", "ab cd", {{0, 0}, {2, 2}, {3, 3}, {5, 5}}},
      {"x*", "", {{0, 0}}},
      {"a", "", {}},
      {"(?:)",
       "\xFF"
       "a",
       {{0, 0}, {1, 1}, {2, 2}}},
  };
  for (const SpanCase& c : cases) {
    SCOPED_TRACE("pattern " + c.pattern + " text \"" + c.text + "\"");
    auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex.has_value());
    std::vector<Match> spans;
    for (const Match& m : regex->find_all(c.text)) spans.push_back(m);
    EXPECT_EQ(spans, c.spans);
  }
}

struct StartCase {
  std::string pattern;
  std::string text;
  std::size_t start;
  std::optional<Match> expected;
};

TEST(SemanticsTest, SearchStartSeesTextBeforeIt) {
  const StartCase cases[] = {
      {"\\bfoo", "xfoo", 1, std::nullopt},  // \b looks behind the start
      {"\\Bfoo", "xfoo", 1, Match{1, 4}},
      {"\\bfoo", "x foo", 1, Match{2, 5}},
      {"\\S",
       "\xC3\xA9"
       "a",
       1, Match{2, 3}},  // a start inside a character moves past it
      {"b", "ab", 2, std::nullopt},
      {"b", "ab", 3, std::nullopt},  // past the end
      {"", "ab", 2, Match{2, 2}},
      {kPhone, "call 9876543210", 6, std::nullopt},
      // An iteration that matches the empty string ends the loop, as in a backtracker: after
      // "a", a? matches empty before "b" is tried.
      {"(?:a?|b)*", "ab", 0, Match{0, 1}},
      // A line feed is a character like any other, for the search as for \b.
      {"\\bfoo", "x\nfoo", 1, Match{2, 5}},
      {"a\\sb", "xa\nb", 0, Match{1, 4}},
      {"a.b", "a\nb a-b", 0, Match{4, 7}},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE("pattern " + c.pattern + " text \"" + c.text + "\" start " +
                 std::to_string(c.start));
    auto regex = Regex::compile(c.pattern);
    ASSERT_TRUE(regex.has_value());
    EXPECT_EQ(regex->find(c.text, c.start), c.expected);
  }
}

// Every "a" may begin a match that fails only at the end of the run, so looking for the first
// start that succeeds, start by start, would take time quadratic in the run; the search must
// still find the one match, and in linear time.
TEST(SemanticsTest, MatchAfterLongRunOfFailedStarts) {
  auto regex = Regex::compile("a+c|x");
  ASSERT_TRUE(regex.has_value());
  const std::string text = std::string(200000, 'a') + "x";
  EXPECT_EQ(regex->find(text), (Match{200000, 200001}));
  EXPECT_EQ(regex->find(std::string(200000, 'a')), std::nullopt);
}

TEST(SemanticsTest, CopiesShareTheCompiledPattern) {
  auto regex = Regex::compile(kAws);
  ASSERT_TRUE(regex.has_value());
  const Regex copy = *regex;
  regex.reset();
  EXPECT_EQ(copy.pattern(), kAws);
  EXPECT_EQ(copy.find("id AKIAIOSFODNN7EXAMPLE"), (Match{3, 23}));
}

}  // namespace
}  // namespace tolmark::regex
