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

// "lead 2: [a][b]" or "run [x]: [y]".
std::string describe(const StartAnchor& anchor) {
  std::string out = anchor.run_back ? "run " + describe(anchor.run) + ":"
                                    : "lead " + std::to_string(anchor.lead) + ":";
  for (const ByteSet& bytes : anchor.factor) out += " " + describe(bytes);
  return out;
}

std::vector<std::string> describe(const std::vector<StartAnchor>& anchors) {
  std::vector<std::string> out;
  for (const StartAnchor& anchor : anchors) out.push_back(describe(anchor));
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

StartSearch search_for(const std::vector<std::string_view>& patterns) {
  std::vector<std::vector<StartAnchor>> anchors;
  for (std::string_view pattern : patterns) anchors.push_back(start_anchors(*parse(pattern)));
  return StartSearch(anchors);
}

TEST(StartAnchorTest, SetsShareSearches) {
  // The personal-data rules: four digits (Unicode digits after the first, a letter for the
  // PAN's last) serve the Aadhaar, PAN and mobile rules; the e-mail rule runs back from "@".
  const StartSearch personal = search_for({
      R"(\b[2-9]{1}[0-9]{3}[-\s]?[0-9]{4}[-\s]?[0-9]{4}\b)",
      R"(\b[A-Z]{5}[0-9]{4}[A-Z]{1}\b)",
      R"(\b(\+91[-\s]?)?[6-9]\d{9}\b)",
      R"(\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}\b)",
  });
  EXPECT_EQ(describe(personal.anchors()),
            (std::vector<std::string>{
                "run [% + --. 0-9 A-Z _ a-z]: [@] [--. 0-9 A-Z a-z]",
                "lead 6: [0-9] [0-9 80-FF] [0-9 80-FF] [0-9 A-Z 80-FF]",
            }));
  // Off when a pattern can begin anywhere, or when its factor is everywhere.
  EXPECT_FALSE(search_for({"abcd", "x|y"}).enabled());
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
  };
  // Units of text, some of several bytes so that the rarer factors occur (one per line
  // keeps the table short).
  // clang-format off
  const std::vector<std::string> units = {
      "a", "b", "x", "y", "q", "k", "K", "s", "-", "0", "2", "6", "9", "+", "@", ".", " ", "\n",
      "\xC3\xA9", "\xE0\xA5\xA8", "\xE2\x84\xAA", "\xFF", "\xE0\xA5", "ab", "@@", "+91 ", "xy"};
  // clang-format on
  std::mt19937 rng(7);
  int searched = 0;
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
}

}  // namespace
}  // namespace tolmark::regex
