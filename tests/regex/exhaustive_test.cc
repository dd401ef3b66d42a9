// Exhaustive sweep: every small pattern built from a few atoms and operators, against every
// short text over a tiny alphabet, searched from every start offset; the Pike VM (through the
// public API) must report exactly what the backtracking reference (backtrack.h) reports.
// This is what pins leftmost-first priorities, lazy repeats, counted repeats and loops whose
// body can match the empty string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "regex/parse.h"
#include "regex/regex.h"
#include "regex/regex_set.h"
#include "tests/regex/backtrack.h"
#include "tests/regex/set_reference.h"

namespace tolmark::regex {
namespace {

const std::vector<std::string> kAtoms = {"a", "b", "\\b", "(?:)"};
const std::vector<std::string> kUnary = {"*", "+", "?", "*?", "{1,2}", "{2,}"};

// All patterns built from `atoms` with exactly `ops` operators.
std::vector<std::string> patterns_with(int ops, const std::vector<std::string>& atoms = kAtoms) {
  if (ops == 0) return atoms;
  std::vector<std::string> out;
  for (const std::string& x : patterns_with(ops - 1, atoms)) {
    for (const std::string& u : kUnary) out.push_back("(?:" + x + ")" + u);
  }
  for (int left = 0; left < ops; ++left) {
    const std::vector<std::string> lhs = patterns_with(left, atoms);
    const std::vector<std::string> rhs = patterns_with(ops - 1 - left, atoms);
    for (const std::string& x : lhs) {
      for (const std::string& y : rhs) {
        out.push_back(x + y);
        out.push_back("(?:" + x + "|" + y + ")");
      }
    }
  }
  return out;
}

// All texts of up to `length` units drawn from `units`.
std::vector<std::string> texts_up_to(std::size_t length,
                                     const std::vector<std::string>& units = {"a", "b", " "}) {
  std::vector<std::pair<std::string, std::size_t>> out{{"", 0}};
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (out[i].second == length) continue;
    for (const std::string& u : units) out.push_back({out[i].first + u, out[i].second + 1});
  }
  std::vector<std::string> texts;
  for (auto& [text, units_used] : out) texts.push_back(std::move(text));
  return texts;
}

std::string show(const std::optional<Match>& m) {
  return m ? std::to_string(m->begin) + "-" + std::to_string(m->end) : "none";
}

// Returns the number of disagreements, reporting the first few.
int sweep(const std::vector<std::string>& patterns, const std::vector<std::string>& texts) {
  int failures = 0;
  for (const std::string& pattern : patterns) {
    CompileError error;
    auto regex = Regex::compile(pattern, &error);
    auto tree = parse_pattern(pattern, &error);
    if (!regex || !tree) {
      ADD_FAILURE() << pattern << ": " << error.reason;
      ++failures;
      continue;
    }
    for (const std::string& text : texts) {
      for (std::size_t start = 0; start <= text.size(); ++start) {
        const auto expected = backtrack_find(*tree, text, start);
        const auto actual = regex->find(text, start);
        if (expected != actual && ++failures <= 20) {
          ADD_FAILURE() << "pattern " << pattern << " text \"" << text << "\" start " << start
                        << ": expected " << show(expected) << ", got " << show(actual);
        }
      }
    }
  }
  return failures;
}

TEST(ExhaustiveTest, PatternsWithUpToTwoOperators) {
  std::vector<std::string> patterns;
  for (int ops = 0; ops <= 2; ++ops) {
    for (std::string& p : patterns_with(ops)) patterns.push_back(std::move(p));
  }
  EXPECT_EQ(sweep(patterns, texts_up_to(4)), 0);
}

TEST(ExhaustiveTest, SampleOfPatternsWithThreeOperators) {
  const std::vector<std::string> all = patterns_with(3);
  std::vector<std::string> sample;
  for (std::size_t i = 0; i < all.size(); i += 11) sample.push_back(all[i]);
  EXPECT_EQ(sweep(sample, texts_up_to(3)), 0);
}

// Multi-byte characters, an invalid byte, negated classes, `.`, \B and case folding: the UTF-8
// unit handling and the prefilter's byte-level shortcuts against the reference.
TEST(ExhaustiveTest, MultiByteAndInvalidText) {
  const std::vector<std::string> atoms = {"a", "\xC3\xA9", "[^a]", ".", "\\B"};
  std::vector<std::string> patterns;
  for (int ops = 0; ops <= 2; ++ops) {
    const std::vector<std::string> all = patterns_with(ops, atoms);
    for (std::size_t i = 0; i < all.size(); i += ops < 2 ? 1 : 7) {  // a sample of two-op ones
      patterns.push_back(all[i]);
      patterns.push_back("(?i)" + all[i]);
    }
  }
  EXPECT_EQ(sweep(patterns, texts_up_to(3, {"a", "A", "\xC3\xA9", "\xC3\x89", "\xFF"})), 0);
}

// RegexSet against its per-pattern engines: every pattern of the sweep, in sets of `group`
// consecutive ones, on every short multi-line text (line feeds and carriage returns among the
// units). Returns the number of disagreements, reporting the first few.
int set_sweep(const std::vector<std::string>& patterns, const std::vector<std::string>& texts,
              std::size_t group) {
  int failures = 0;
  for (std::size_t first = 0; first < patterns.size(); first += group) {
    std::vector<std::string_view> views;
    for (std::size_t i = first; i < std::min(first + group, patterns.size()); ++i) {
      views.emplace_back(patterns[i]);
    }
    auto set = RegexSet::compile(views);
    if (!set) {
      ADD_FAILURE() << "set from " << patterns[first] << " does not compile";
      ++failures;
      continue;
    }
    for (const std::string& text : texts) {
      const std::string difference = testing::check_set_agrees(*set, text);
      if (!difference.empty() && ++failures <= 20) ADD_FAILURE() << difference;
    }
  }
  return failures;
}

TEST(ExhaustiveTest, SetsOfPatternsWithUpToTwoOperatorsOnLines) {
  std::vector<std::string> patterns;
  for (int ops = 0; ops <= 2; ++ops) {
    for (std::string& p : patterns_with(ops)) patterns.push_back(std::move(p));
  }
  // Each set compiles its own DFA tables, the costly part under the sanitizers: one pass of
  // single-pattern sets on texts of up to three units, one of three-pattern sets up to four.
  const std::vector<std::string> units = {"a", "b", " ", "\n", "\r"};
  EXPECT_EQ(set_sweep(patterns, texts_up_to(3, units), 1), 0);
  EXPECT_EQ(set_sweep(patterns, texts_up_to(4, units), 3), 0);
}

TEST(ExhaustiveTest, SetsOnMultiByteAndInvalidLines) {
  const std::vector<std::string> atoms = {"a", "\xC3\xA9", "[^a]", ".", "\\B", "\\b"};
  std::vector<std::string> patterns;
  for (int ops = 0; ops <= 2; ++ops) {
    const std::vector<std::string> all = patterns_with(ops, atoms);
    for (std::size_t i = 0; i < all.size(); i += ops < 2 ? 1 : 7) {
      patterns.push_back(all[i]);
      patterns.push_back("(?i)" + all[i]);
    }
  }
  // A Devanagari letter and a combining mark are word characters; the last two units are an
  // invalid byte and a sequence cut short by whatever follows it.
  const std::vector<std::string> units = {"a",  "\xC3\x89", "\xE0\xA4\x95", "\xCC\x81",
                                          "\n", "\r",       "\xFF",         "\xE0\xA4"};
  EXPECT_EQ(set_sweep(patterns, texts_up_to(3, units), 2), 0);
}

// Atoms made of rare bytes, so that the sets look for their required bytes and pass over the
// lines without them ("x" is in no pattern): lines skipped must be exactly the lines that
// cannot match.
TEST(ExhaustiveTest, SetsThatSkipLinesWithoutTheirRequiredBytes) {
  std::vector<std::string> patterns;
  for (int ops = 0; ops <= 2; ++ops) {
    for (std::string& p : patterns_with(ops, {"1", "\xC3\xA9", "\\b", "(?:)"})) {
      patterns.push_back(std::move(p));
    }
  }
  const std::vector<std::string> units = {"1", "\xC3\xA9", "x", "\n", "\r"};
  EXPECT_EQ(set_sweep(patterns, texts_up_to(4, units), 2), 0);
}

}  // namespace
}  // namespace tolmark::regex
