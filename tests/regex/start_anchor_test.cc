// Start anchors: the factors a pattern's matches hold near their start (a table of patterns
// and their anchors), the searches a set chooses from them, and the search never answering a
// place past the leftmost match, checked against the backtracking reference.
#include "regex/start_anchor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "regex/ast.h"
#include "regex/literal_set_search.h"
#include "regex/parse.h"
#include "regex/start_search.h"
#include "regex/utf8.h"
#include "tests/regex/backtrack.h"

namespace tolmark::regex {
namespace {

// "[0-9]" style runs of a byte set, non-printable bytes in hex.
std::string describe(const ByteSet& bytes) {
  auto name = [](unsigned b) {
    if (b > 0x20 && b < 0x7F) return std::string(1, static_cast<char>(b));
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", b);
    return std::string(hex);
  };
  std::string out = "[";
  for (unsigned b = 0; b < 256; ++b) {
    if (!bytes[b]) continue;
    unsigned e = b;
    while (e + 1 < 256 && bytes[e + 1]) ++e;
    if (out.size() > 1) out += ' ';
    out += name(b);
    if (e > b) out += "-" + name(e);
    b = e;
  }
  return out + "]";
}

// "lead 2: [a][b]" or "run [x]: [y]"; an anchor of literals lists them after "one of", each
// ended by ";".
std::string describe(const StartAnchor& anchor) {
  std::string out = anchor.run_back ? "run " + describe(anchor.run) + ":"
                                    : "lead " + std::to_string(anchor.lead) + ":";
  for (const ByteSet& bytes : anchor.factor) out += " " + describe(bytes);
  if (!anchor.literals.empty()) out += " one of";
  for (const std::vector<ByteSet>& literal : anchor.literals) {
    for (const ByteSet& bytes : literal) out += " " + describe(bytes);
    out += ";";
  }
  return out;
}

// The anchors by factors (or, with `literals`, the anchor of literals) in that form.
std::vector<std::string> describe(const std::vector<StartAnchor>& anchors, bool literals = false) {
  std::vector<std::string> out;
  for (const StartAnchor& anchor : anchors) {
    if (anchor.literals.empty() != literals) out.push_back(describe(anchor));
  }
  return out;
}

std::unique_ptr<Node> parse(std::string_view pattern) {
  CompileError error;
  std::unique_ptr<Node> root = parse_pattern(pattern, &error);
  EXPECT_NE(root, nullptr) << pattern << ": " << error.reason;
  return root;
}

TEST(StartAnchorTest, AnchorsOfEachPattern) {
  struct Case {
    std::string_view pattern;
    std::vector<std::string> anchors;
  };
  const Case cases[] = {
      // Every place a factor of up to four bytes can sit, with the most bytes before it.
      {"abc", {"lead 0: [a] [b] [c]", "lead 1: [b] [c]", "lead 2: [c]"}},
      {R"(\bx{2,}y)", {"lead 0: [x] [x]", "lead 1: [x]", "run [x]: [y]"}},
      // After an unbounded part, only a factor whose first byte that part cannot hold.
      {"x*y", {"run [x]: [y]"}},
      {"x*x", {}},
      {R"(\b[a-z]+@[a-z]+)", {"lead 0: [a-z]", "run [a-z]: [@] [a-z]"}},
      // A unit with non-ASCII members may be longer than a byte: the bytes after it join the
      // sets of the units it may lie in.
      {R"(\d\dq)",
       {"lead 0: [0-9 80-FF] [0-9 80-FF] [0-9 q 80-FF]", "lead 4: [0-9 80-FF] [0-9 q 80-FF]",
        "lead 8: [q]"}},
      {"(?i)k", {"lead 0: [K k 80-FF]"}},
      // Optional and alternative parts are gaps; a pattern made only of them has no anchor.
      {"(?:ab)?cd", {"lead 2: [c] [d]", "lead 3: [d]"}},
      {"a|b", {}},
      {"(?:)", {}},
      {R"(\b)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::unique_ptr<Node> root = parse(c.pattern);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(describe(start_anchors(*root)), c.anchors);
  }
}

TEST(StartAnchorTest, LiteralsOfEachPattern) {
  struct Case {
    std::string_view pattern;
    std::vector<std::string> anchors;  // at most one
  };
  const Case cases[] = {
      // Each branch's own literal, continued by what follows the alternation while it is
      // known, up to four bytes; branches of different lengths.
      {"(ab|cd)e", {"lead 0: one of [a] [b] [e]; [c] [d] [e];"}},
      {"(a|bcde)f", {"lead 0: one of [a] [f]; [b] [c] [d] [e];"}},
      {R"(\b(live|test)_)", {"lead 0: one of [l] [i] [v] [e]; [t] [e] [s] [t];"}},
      // Case folded: two bytes per letter, and the other forms of a folded letter (the Kelvin
      // sign) as literals of their own.
      {"(?i)(key|pw)", {"lead 0: one of [K k] [E e] [Y y]; [E2] [84] [AA] [E e]; [P p] [W w];"}},
      // After a bounded part, the lead; after an unbounded one of a few rare bytes, a run
      // back; after a run of common bytes, none from there.
      {"[ab]{0,40}(kk|qq)", {"lead 40: one of [k] [k]; [q] [q];"}},
      {R"(;[ \t]*(ab|cd))", {"run [09 20 ;]: one of [a] [b]; [c] [d];"}},
      {"[a-z]*(kk|qq)", {}},
      // A branch that can be empty, or begin with anything: no literals from there.
      {"(?:ab|)", {}},
      {"(ab|.c)", {}},
      {"(ab|)cd", {"lead 2: one of [c] [d];"}},
      {"(ab|c*)", {}},
      // A unit with many non-ASCII members ends the literals: here at once.
      {R"(\d\d)", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    const std::unique_ptr<Node> root = parse(c.pattern);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(describe(start_anchors(*root), true), c.anchors);
  }
}

StartSearch search_for(const std::vector<std::string_view>& patterns) {
  std::vector<std::vector<StartAnchor>> anchors;
  for (std::string_view pattern : patterns) anchors.push_back(start_anchors(*parse(pattern)));
  return StartSearch(anchors);
}

TEST(StartAnchorTest, SetsShareSearches) {
  // The personal-data rules: four digits (Unicode digits after the first) serve the Aadhaar,
  // PAN and mobile rules; the e-mail rule runs back from "@". The PAN offers its four digits
  // beside rarer-looking factors that end in a letter; they are still its best share, since a
  // log's time stamps ("40.275Z") would match a joined factor that allowed a letter last.
  const StartSearch personal = search_for({
      R"(\b[2-9]{1}[0-9]{3}[-\s]?[0-9]{4}[-\s]?[0-9]{4}\b)",
      R"(\b[A-Z]{5}[0-9]{4}[A-Z]{1}\b)",
      R"(\b(\+91[-\s]?)?[6-9]\d{9}\b)",
      R"(\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}\b)",
  });
  EXPECT_EQ(describe(personal.anchors()), (std::vector<std::string>{
                                              "run [% + --. 0-9 A-Z _ a-z]: [@] [--. 0-9 A-Z a-z]",
                                              "lead 6: [0-9] [0-9 80-FF] [0-9 80-FF] [0-9 80-FF]",
                                          }));
  // Off when a pattern can begin anywhere, or when its factor is everywhere.
  EXPECT_FALSE(search_for({"abcd", "x|y"}).enabled());
  // Keyword alternations, which no factor serves, share a search of literals; a pattern whose
  // literals would be common keeps its factor search beside it.
  const StartSearch keywords = search_for({
      R"((?i)(password|passwd|pwd)\s*=\s*\S{8,})",
      R"((?i)\b(secret|token)_?key\s*=)",
      R"(\b[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}\b)",
  });
  EXPECT_TRUE(keywords.searches_literals());
  EXPECT_EQ(describe(keywords.anchors()),
            (std::vector<std::string>{"run [% + --. 0-9 _ a-z]: [@] [--. 0-9 a-z]"}));
  // Too many literals to tell apart by their nibbles: no search at all.
  std::vector<std::string> many;
  for (char a = 'a'; a <= 'z'; ++a) {
    for (char b = 'a'; b <= 'z'; b += 5)
      many.push_back(std::string("(") + a + b + "x|" + b + a + "y)");
  }
  EXPECT_FALSE(search_for(std::vector<std::string_view>(many.begin(), many.end())).enabled());
  EXPECT_FALSE(search_for({"[a-z ]"}).enabled());
  EXPECT_TRUE(search_for({"abcd"}).enabled());
}

std::vector<SimdLevel> simd_levels() {
  std::vector<SimdLevel> levels = {SimdLevel::kPortable};
  if (best_simd_level() != SimdLevel::kPortable) levels.push_back(SimdLevel::kSsse3);
  if (best_simd_level() == SimdLevel::kAvx2) levels.push_back(SimdLevel::kAvx2);
  return levels;
}

// From every position of random texts: find() never answers past the leftmost match that
// begins there or later (the backtracking reference's), whether each search starts afresh or
// one cursor goes forward; and from any position up to the hit it reports, it answers that
// position itself; with each kernel.
TEST(StartAnchorTest, SearchNeverPassesAMatch) {
  const std::vector<std::string_view> patterns = {
      R"(\b[2-9]{1}[0-9]{3}[-\s]?[0-9]{4}\b)",
      R"(\b(\+91[-\s]?)?[6-9]\d{3}\b)",
      R"(\b[a-z0-9._%+-]+@[a-z0-9.-]+\.[a-z]{2,}\b)",
      R"(\bsk-[a-z0-9]{3,})",
      "x*yq",
      "(?i)k[0-9]x",
      ".{3}xy",
      "\xC3\xA9\\d{2}",
      "[ab]{2}@@",  // its rarest factor lies at the end of a fixed lead
      // Anchors of literals, alone and beside a factor search (the e-mail-like pattern).
      "(ab|cd)",
      R"(\b[a-z0-9.]+@[a-z]+)",
      "(?i)(ab|k)(x|)",
      "[ab]{0,40}(kk|qq)",
      ";[ \\t]*(ab|cd)",
      "x*(q|ab)",
  };
  // Units of text, some of several bytes so that the rarer factors occur (one per line
  // keeps the table short).
  // clang-format off
  const std::vector<std::string> units = {
      "a", "b", "x", "y", "q", "k", "K", "s", "-", "0", "2", "6", "9", "+", "@", ".", " ", "\n",
      "\xC3\xA9", "\xE0\xA5\xA8", "\xE2\x84\xAA", "\xFF", "\xE0\xA5", "ab", "@@", "+91 ", "xy",
      "cd", "kk", ";", "\t", "X"};
  // clang-format on
  std::mt19937 rng(7);
  int searched = 0;
  int by_literals = 0;
  for (std::size_t first = 0; first < patterns.size(); ++first) {
    // The pattern alone, and with the next one (two anchors, joined or not).
    for (std::size_t count = 1; count <= 2; ++count) {
      std::vector<std::string_view> set;
      std::vector<std::unique_ptr<Node>> roots;
      for (std::size_t i = 0; i < count; ++i) {
        set.push_back(patterns[(first + i) % patterns.size()]);
        roots.push_back(parse(set.back()));
      }
      StartSearch search = search_for(set);
      if (!search.enabled()) continue;
      ++searched;
      if (search.searches_literals()) ++by_literals;
      // Every kernel this processor runs, a few texts each.
      for (int round = 0; round < 60; ++round) {
        const std::vector<SimdLevel> levels = simd_levels();
        search.use_simd_level(levels[static_cast<std::size_t>(round) % levels.size()]);
        std::string text;
        for (std::size_t k = rng() % 60; k > 0; --k) text += units[rng() % units.size()];
        // Unit boundaries, and the leftmost match start at or after each, over the set.
        std::vector<bool> boundary(text.size() + 1, false);
        for (std::size_t p = 0; p <= text.size();
             p += std::max<std::size_t>(1, decode_unit(text, p).size)) {
          boundary[p] = true;
        }
        std::vector<std::size_t> leftmost(text.size() + 1, StartSearch::npos);
        for (std::size_t from = 0; from <= text.size(); ++from) {
          if (!boundary[from]) continue;
          for (const auto& root : roots) {
            if (const std::optional<Match> m = backtrack_find(*root, text, from)) {
              leftmost[from] = std::min(leftmost[from], m->begin);
            }
          }
        }
        StartSearch::Cursor walking;
        for (std::size_t from = 0; from <= text.size(); ++from) {
          if (!boundary[from]) continue;
          SCOPED_TRACE(::testing::PrintToString(text) + " from " + std::to_string(from));
          StartSearch::Cursor fresh;
          std::size_t hit = StartSearch::npos;
          const std::size_t q = search.find(text, from, &fresh, &hit);
          if (leftmost[from] != StartSearch::npos) {
            ASSERT_LE(q, leftmost[from]);
          }
          std::size_t walking_hit = StartSearch::npos;
          ASSERT_EQ(search.find(text, from, &walking, &walking_hit), q);
          if (q == StartSearch::npos) continue;
          ASSERT_GE(hit, q);
          for (std::size_t again = q; again <= hit && again <= text.size(); ++again) {
            if (!boundary[again]) continue;
            StartSearch::Cursor other;
            std::size_t other_hit = StartSearch::npos;
            ASSERT_EQ(search.find(text, again, &other, &other_hit), again);
          }
        }
      }
    }
  }
  EXPECT_GT(searched, 8);
  EXPECT_GT(by_literals, 6);
}

// The literal search against a byte-by-byte one: from every position of random texts (long
// enough for the vector loop, with its tail), the first place a literal begins and the
// earliest start the literals there allow.
TEST(StartAnchorTest, LiteralSearchFindsTheFirstLiteral) {
  std::mt19937 rng(11);
  const std::string alphabet = "abcAB_-\xC5\xBF";
  auto some_set = [&] {
    ByteSet bytes;
    for (int k = 1 + static_cast<int>(rng() % 2); k > 0; --k) {
      bytes.set(static_cast<unsigned char>(alphabet[rng() % alphabet.size()]));
    }
    return bytes;
  };
  for (int round = 0; round < 40; ++round) {
    std::vector<LiteralSetSearch::Literal> literals;
    for (std::size_t count = 1 + rng() % 40; count > 0; --count) {
      LiteralSetSearch::Literal literal;
      for (std::size_t length = 1 + rng() % 4; length > 0; --length) {
        literal.bytes.push_back(some_set());
      }
      literal.lead = rng() % 3 == 0 ? rng() % 70 : 0;
      literals.push_back(literal);
    }
    LiteralSetSearch search(literals);
    const std::vector<SimdLevel> levels = simd_levels();
    search.use_simd_level(levels[static_cast<std::size_t>(round) % levels.size()]);
    std::string text;
    for (std::size_t length = rng() % 300; length > 0; --length) {
      text += alphabet[rng() % alphabet.size()];
    }
    for (std::size_t from = 0; from <= text.size(); ++from) {
      std::size_t expected = StartSearch::npos;
      std::size_t expected_start = StartSearch::npos;
      for (std::size_t at = from; at < text.size() && expected == StartSearch::npos; ++at) {
        for (const LiteralSetSearch::Literal& literal : literals) {
          bool holds = at + literal.bytes.size() <= text.size();
          for (std::size_t k = 0; holds && k < literal.bytes.size(); ++k) {
            holds = literal.bytes[k][static_cast<unsigned char>(text[at + k])];
          }
          if (!holds) continue;
          expected = at;
          expected_start = std::min(expected_start, at - std::min(at - from, literal.lead));
        }
      }
      SCOPED_TRACE(::testing::PrintToString(text) + " from " + std::to_string(from));
      std::size_t start = StartSearch::npos;
      ASSERT_EQ(search.next(text, from, from, &start), expected);
      if (expected != StartSearch::npos) {
        ASSERT_EQ(start, expected_start);
      }
    }
  }
}

}  // namespace
}  // namespace tolmark::regex
