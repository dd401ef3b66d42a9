// Differential tests: the pattern engine against PCRE2 on many generated texts.
//
// PCRE2, given the exact-semantics rewrite of pcre2_oracle.h, is an independent reference for
// every fact the engines rely on: Unicode \d, \s, \b, simple case folding under (?i), `.`
// excluding only line feed, leftmost-first choice, non-overlapping iteration and look-behind
// that sees the text before a search's start. Three sweeps, all seeded and reproducible:
//  - the product rules of the personal-data sniffer, secret scanner and SQL interceptor on
//    texts built from their own tokens (so they match and near-miss often);
//  - hand-written patterns that stress one semantic point each, on random short texts;
//  - random small patterns on random short texts.
// For each (pattern, text) the whole list of non-overlapping matches is compared, and so is a
// single search from character boundaries inside the text (all of them in short texts).
// A failure names the pattern, the PCRE2 form, the text and the seed;
// TOLMARK_REGEX_ORACLE_SEED picks another seed for a longer hunt.
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "gtest/gtest.h"
#include "regex/regex.h"
#include "regex/regex_set.h"
#include "tests/regex/oracle_text_generator.h"
#include "tests/regex/pcre2_oracle.h"
#include "tests/regex/set_reference.h"

namespace tolmark::regex::testing {
namespace {

constexpr std::uint64_t kDefaultSeed = 20261215;

std::uint64_t seed() {
  const char* env = std::getenv("TOLMARK_REGEX_ORACLE_SEED");
  return env != nullptr ? std::strtoull(env, nullptr, 10) : kDefaultSeed;
}

// The rules of the three text engines, copied here so that this test pins the engine, not the
// engines' tables.
constexpr const char* kProductPatterns[] = {
    // Personal data.
    R"(\b[2-9]{1}[0-9]{3}[-\s]?[0-9]{4}[-\s]?[0-9]{4}\b)",
    R"(\b[A-Z]{5}[0-9]{4}[A-Z]{1}\b)",
    R"(\b(\+91[-\s]?)?[6-9]\d{9}\b)",
    R"(\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}\b)",
    // Secrets.
    R"(\bAKIA[0-9A-Z]{16}\b)",
    R"(\bsk-[a-zA-Z0-9]{32,}\b)",
    R"(\bghp_[a-zA-Z0-9]{36}\b)",
    R"(\bxox[baprs]-[0-9a-zA-Z]{10,}\b)",
    R"(-----BEGIN (RSA|OPENSSH|EC) PRIVATE KEY-----)",
    R"(\bsk_live_[0-9a-zA-Z]{24,}\b)",
    // SQL injection.
    R"((?i)(\b(or|and)\b\s+['\d]+\s*=\s*['\d]+))",
    R"((?i)(\bunion\s+(all\s+)?select\b))",
    R"((?i)(\bdrop\s+(table|database|schema)\b|\btruncate\s+table\b))",
    R"((--|#|/\*.*\*/))",
    R"((?i)(\b(pg_sleep|sleep|waitfor\s+delay)\b))",
};

// One semantic point each; several can match the empty string on purpose.
constexpr const char* kFocusedPatterns[] = {
    R"(\d+)",
    R"(\s+)",
    R"(\w+)",
    R"(\W+)",
    R"(\D\S)",
    R"(\b\w)",
    R"(\w\b)",
    R"(\B.)",
    R"(.\B)",
    R"(\b)",
    R"(\B)",
    R"(.+)",
    R"(.*)",
    R"(a*)",
    R"((?i)k+)",
    R"((?i)s+)",
    R"((?i)[k-s]+)",
    R"((?i)[^ks]+)",
    "(?i)\xE2\x84\xAA",  // the Kelvin sign folds to k
    "(?i)\xC5\xBF",      // long s folds to s
    R"([^\s\d]+)",
    R"([\d\s]+)",
    R"([-.@]+)",
    R"([a-]+|[-z])",
    R"(a|ab|abc)",
    R"((a|ab)(c|bcd)?)",
    R"((?:a+|b)*?x)",
    R"((?:a|b)+?b)",
    R"(a{2,3}?)",
    R"((a*)*b)",
    R"((?:x|\b)+y)",
    R"((?:a|.*9){0}k)",  // PCRE2's start optimisations get this one wrong
    R"([0-9]{2,}\b)",
    R"(\d{3}\s?\d{3})",
    R"(\.\*\+\\)",
    R"((?i)(?:a|\w)+@\S*)",
    "\xE0\xA5\xA6-\xE0\xA5\xAF",
    "[\xE0\xA5\xA6-\xE0\xA5\xAF]+",
};

std::string spans(const std::vector<Match>& matches) {
  std::string out = "{";
  for (const Match& m : matches) {
    if (out.size() > 1) out += " ";
    out += "[" + std::to_string(m.begin) + "," + std::to_string(m.end) + ")";
  }
  return out + "}";
}

std::string span(const std::optional<Match>& m) {
  return m ? "[" + std::to_string(m->begin) + "," + std::to_string(m->end) + ")" : "none";
}

// A pattern under test in both engines.
struct Pair {
  std::string pattern;
  std::string pcre2_pattern;
  std::optional<Regex> ours;
  std::optional<Pcre2Regex> theirs;
};

// Compiles `pattern` in both engines. Returns nullopt (and records why in `skipped`) when the
// rewrite refuses it or PCRE2 cannot compile it; a pattern our engine rejects is a failure.
std::optional<Pair> compile_pair(const std::string& pattern, std::string* skipped,
                                 bool invalid_utf = false) {
  Pair pair;
  pair.pattern = pattern;
  std::optional<std::string> rewritten = to_pcre2_exact(pattern);
  if (!rewritten) {
    *skipped = "no PCRE2 rewrite";
    return std::nullopt;
  }
  pair.pcre2_pattern = *rewritten;
  std::string error;
  Pcre2Options options;
  options.match_limit = 2'000'000;  // skips the rare exponential backtracking case
  options.reference = true;
  options.invalid_utf = invalid_utf;
  pair.theirs = Pcre2Regex::compile(pair.pcre2_pattern, options, &error);
  if (!pair.theirs) {
    *skipped = "PCRE2: " + error;
    return std::nullopt;
  }
  CompileError compile_error;
  pair.ours = Regex::compile(pattern, &compile_error);
  if (!pair.ours) {
    ADD_FAILURE() << "our engine rejects " << escape_for_message(pattern) << " at offset "
                  << compile_error.offset << ": " << compile_error.reason;
    return std::nullopt;
  }
  return pair;
}

// Compares the engines on one text (in invalid UTF-8 only for pairs compiled with
// `invalid_utf`). Returns a description of the first difference, or
// nullopt when they agree (or PCRE2 gave up on its match limit).
std::optional<std::string> compare(const Pair& pair, const std::string& text) {
  std::optional<std::vector<Match>> expected = pcre2_find_all(*pair.theirs, text);
  if (!expected) return std::nullopt;  // PCRE2 hit its limit: no verdict
  std::vector<Match> got;
  for (const Match& m : pair.ours->find_all(text)) {
    got.push_back(m);
    if (got.size() > text.size() + 1) break;  // a stuck iterator must not hang the test
  }
  if (got != *expected) {
    return "find_all: expected " + spans(*expected) + ", got " + spans(got);
  }
  // Single searches from inside the text: look-behind before the start, leftmost-first after.
  // Short texts try every character boundary; longer ones about kStartsPerText of them, spread
  // evenly, which keeps the sweep fast under the sanitizers.
  constexpr std::size_t kStartsPerText = 12;
  const bool valid = check_utf8(text);
  std::vector<std::size_t> starts;
  for (std::size_t start = 1; start <= text.size(); ++start) {
    if (start == text.size() || (static_cast<unsigned char>(text[start]) & 0xC0) != 0x80) {
      starts.push_back(start);
    }
  }
  const std::size_t stride = starts.size() / kStartsPerText + 1;
  for (std::size_t i = text.size() % stride; i < starts.size(); i += stride) {
    const std::size_t start = starts[i];
    Pcre2Result theirs = pair.theirs->find(text, start, valid);
    if (theirs.status != Pcre2Status::kMatch && theirs.status != Pcre2Status::kNoMatch) continue;
    std::optional<Match> want;
    if (theirs.status == Pcre2Status::kMatch) want = theirs.match;
    std::optional<Match> mine = pair.ours->find(text, start);
    if (mine != want) {
      return "find from " + std::to_string(start) + ": expected " + span(want) + ", got " +
             span(mine);
    }
  }
  return std::nullopt;
}

void report(const Pair& pair, const std::string& text, const std::string& difference,
            std::uint64_t seed_used) {
  ADD_FAILURE() << "pattern " << escape_for_message(pair.pattern) << "\n  PCRE2 form "
                << escape_for_message(pair.pcre2_pattern) << "\n  text " << escape_for_message(text)
                << "\n  " << difference << "\n  seed " << seed_used;
}

// The oracle itself must have the semantics claimed for it, or every comparison is moot.
TEST(Pcre2OracleTest, RewriteHasTheEngineSemantics) {
  struct Row {
    const char* name;
    const char* pattern;
    const char* text;
    std::vector<Match> want;
    bool invalid_utf = false;
  };
  const Row rows[] = {
      {"\\d is Nd",
       R"(\d+)",
       "a\xE0\xA5\xA9"
       "7",
       {{1, 5}}},
      {"\\s is White_Space", R"(\s)", "\xC2\xA0\xE2\x80\xA8", {{0, 2}, {2, 5}}},
      {"Kelvin sign folds to k", R"((?i)k)", "\xE2\x84\xAA", {{0, 3}}},
      {"long s folds to s", R"((?i)S)", "\xC5\xBF", {{0, 2}}},
      {"dotted capital I is not i", R"((?i)i)", "\xC4\xB0", {}},
      {"dot excludes only LF", R"(.+)", "a\r\xE2\x80\xA8\nb", {{0, 5}, {6, 7}}},
      {"combining mark is a word character", R"(\bs\b)", "s\xCC\x81 s", {{4, 5}}},
      {"join control is a word character",
       R"(\b1)",
       "\xE2\x80\x8D"
       "1 1",
       {{5, 6}}},
      {"underscore is a word character", R"(\bsleep)", "x_sleep sleep", {{8, 13}}},
      {"leftmost-first alternation", R"(a|ab)", "ab", {{0, 1}}},
      {"greedy block comment", R"(/\*.*\*/)", "/* a */ b */\n*/", {{0, 12}}},
      {"an invalid byte matches nothing",
       R"(.+)",
       "a\xFF"
       "b\xE2\x84",
       {{0, 1}, {2, 3}},
       true},
      {"an invalid byte is not a word character",
       R"(\b\w)",
       "a\xFF"
       "b",
       {{0, 1}, {2, 3}},
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<std::string> rewritten = to_pcre2_exact(row.pattern);
    ASSERT_TRUE(rewritten.has_value());
    std::string error;
    Pcre2Options options;
    options.reference = true;
    options.invalid_utf = row.invalid_utf;
    std::optional<Pcre2Regex> oracle = Pcre2Regex::compile(*rewritten, options, &error);
    ASSERT_TRUE(oracle.has_value()) << error;
    std::optional<std::vector<Match>> got = pcre2_find_all(*oracle, row.text);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(spans(*got), spans(row.want));
  }
}

TEST(Pcre2DifferentialTest, ProductRulesOnTokenTexts) {
  const std::uint64_t s = seed();
  OracleGenerator gen(s);
  static_assert(std::size(kProductPatterns) == OracleGenerator::kProductShapes);
  for (int rule = 0; rule < OracleGenerator::kProductShapes; ++rule) {
    const char* pattern = kProductPatterns[rule];
    SCOPED_TRACE(pattern);
    std::vector<std::string> texts;
    for (int i = 0; i < 200; ++i) texts.push_back(gen.product_text(rule));
    std::string skipped;
    std::optional<Pair> pair = compile_pair(pattern, &skipped);
    ASSERT_TRUE(pair.has_value()) << skipped;
    int matched_texts = 0;
    for (const std::string& text : texts) {
      if (std::optional<std::string> difference = compare(*pair, text)) {
        report(*pair, text, *difference, s);
        break;  // one example per pattern is enough to debug from
      }
      if (pair->theirs->find(text, 0).status == Pcre2Status::kMatch) ++matched_texts;
    }
    // The token texts are there to make the rules match; a rule that never matched was
    // compared on nothing interesting.
    EXPECT_GT(matched_texts, 0) << "no generated text matched";
  }
}

TEST(Pcre2DifferentialTest, FocusedPatternsOnRandomTexts) {
  const std::uint64_t s = seed();
  OracleGenerator gen(s + 1);
  std::vector<std::string> texts;
  for (int i = 0; i < 150; ++i) texts.push_back(gen.random_text(14));
  for (const char* pattern : kFocusedPatterns) {
    SCOPED_TRACE(pattern);
    std::string skipped;
    std::optional<Pair> pair = compile_pair(pattern, &skipped);
    if (!pair) {
      ADD_FAILURE() << "cannot compare: " << skipped;
      continue;
    }
    for (const std::string& text : texts) {
      if (std::optional<std::string> difference = compare(*pair, text)) {
        report(*pair, text, *difference, s + 1);
        break;
      }
    }
  }
}

TEST(Pcre2DifferentialTest, RandomPatternsOnRandomTexts) {
  const std::uint64_t s = seed();
  OracleGenerator gen(s + 2);
  int compared = 0;
  for (int p = 0; p < 600; ++p) {
    const std::string pattern = gen.random_pattern();
    std::string skipped;
    std::optional<Pair> pair = compile_pair(pattern, &skipped);
    if (!pair) continue;
    ++compared;
    for (int t = 0; t < 12; ++t) {
      const std::string text = gen.random_text(12);
      if (std::optional<std::string> difference = compare(*pair, text)) {
        report(*pair, text, *difference, s + 2);
        break;
      }
    }
  }
  // The generator emits only constructs both sides know, so nearly all patterns compare.
  EXPECT_GT(compared, 500);
}

// Invalid UTF-8: an ill-formed byte matches nothing (not `.`, not a negated class) and is not
// a word character, so no match contains one or splits a character. PCRE2 with
// PCRE2_MATCH_INVALID_UTF has exactly that policy. Patterns here never match the empty string,
// where the two would step over invalid bytes differently.
TEST(Pcre2DifferentialTest, InvalidUtf8Texts) {
  constexpr const char* kNonEmptyPatterns[] = {
      R"(\d+)", R"(\s+)",   R"(\w+)",  R"(\W+)",    R"(\b\w)",       R"(\B.)",
      R"(.+)",  R"([^a]+)", R"(\D\S)", R"((?i)k+)", R"([^\s\d]+\b)", R"(\S+@\S+)",
  };
  std::vector<std::string> patterns(std::begin(kProductPatterns), std::end(kProductPatterns));
  patterns.insert(patterns.end(), std::begin(kNonEmptyPatterns), std::end(kNonEmptyPatterns));
  const std::uint64_t s = seed();
  OracleGenerator gen(s + 3);
  for (std::size_t p = 0; p < patterns.size(); ++p) {
    SCOPED_TRACE(patterns[p]);
    std::string skipped;
    std::optional<Pair> pair = compile_pair(patterns[p], &skipped, /*invalid_utf=*/true);
    ASSERT_TRUE(pair.has_value()) << skipped;
    for (int t = 0; t < 60; ++t) {
      const std::string text = gen.with_invalid_bytes(p < std::size(kProductPatterns)
                                                          ? gen.product_text(static_cast<int>(p))
                                                          : gen.random_text(14));
      if (std::optional<std::string> difference = compare(*pair, text)) {
        report(*pair, text, *difference, s + 3);
        break;
      }
    }
  }
}

// Literal prefixes, inner and trailing literals on texts long enough that candidates fall at
// every offset of the prefilter's block-wise literal search, and at block edges.
TEST(Pcre2DifferentialTest, LiteralPatternsOnLongTexts) {
  const std::uint64_t s = seed();
  OracleGenerator gen(s + 4);
  for (int p = 0; p < 150; ++p) {
    std::string literal;
    const std::string pattern = gen.literal_pattern(&literal);
    std::string skipped;
    std::optional<Pair> pair = compile_pair(pattern, &skipped);
    if (!pair) continue;
    for (int t = 0; t < 6; ++t) {
      const std::string text = gen.long_text(literal);
      if (std::optional<std::string> difference = compare(*pair, text)) {
        report(*pair, text, *difference, s + 4);
        break;
      }
    }
  }
}

// RegexSet against the per-pattern engines (which the tests above hold to PCRE2): sets of
// random, focused and product patterns on texts of many lines, joined by LF, CR LF and lone
// CRs, some with invalid UTF-8. The DFA cache is kept small so that it is cleared often.
TEST(Pcre2DifferentialTest, SetsOnMultiLineTexts) {
  const std::uint64_t s = seed();
  OracleGenerator gen(s + 5);
  constexpr const char* kSeparators[] = {"\n", "\r\n", "\r", "\n\n", " "};
  RegexSet::Scratch scratch(16 << 10);
  for (int round = 0; round < 150; ++round) {
    std::vector<std::string> patterns;
    const int count = 1 + gen.below(5);
    for (int i = 0; i < count; ++i) {
      switch (gen.below(3)) {
        case 0:
          patterns.push_back(gen.random_pattern());
          break;
        case 1:
          patterns.push_back(gen.pick(kFocusedPatterns));
          break;
        default:
          patterns.push_back(gen.pick(kProductPatterns));
          break;
      }
    }
    std::vector<std::string_view> views(patterns.begin(), patterns.end());
    auto set = RegexSet::compile(views);
    if (!set) continue;  // a random pattern the engine rejects
    for (int t = 0; t < 8; ++t) {
      std::string text;
      const int lines = gen.below(8);
      for (int l = 0; l < lines; ++l) {
        text += gen.chance(50) ? gen.product_text(gen.below(OracleGenerator::kProductShapes))
                               : gen.random_text(14);
        text += gen.pick(kSeparators);
      }
      if (gen.chance(30)) text = gen.with_invalid_bytes(std::move(text));
      const std::string difference = check_set_agrees(*set, text, &scratch);
      if (!difference.empty()) {
        ADD_FAILURE() << difference << " (seed " << s + 5 << ")";
        break;
      }
    }
  }
}

}  // namespace
}  // namespace tolmark::regex::testing
