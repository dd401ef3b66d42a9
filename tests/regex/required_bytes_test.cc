// Required bytes: the set each pattern's matches cannot do without (a table of patterns and
// their sets), the byte-set search against a byte-by-byte scan, and the line filter of a
// RegexSet never dropping a line that matches.
#include "regex/required_bytes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "regex/ast.h"
#include "regex/byte_set_search.h"
#include "regex/parse.h"
#include "regex/regex.h"
#include "regex/regex_set.h"
#include "tests/regex/set_reference.h"

namespace tolmark::regex {
namespace {

// The set as its runs: "0-9 @", non-printable bytes in hex; "none" without a set.
std::string describe(const std::optional<ByteSet>& bytes) {
  if (!bytes) return "none";
  auto name = [](unsigned b) {
    if (b > 0x20 && b < 0x7F) return std::string(1, static_cast<char>(b));
    char hex[8];
    std::snprintf(hex, sizeof hex, "%02X", b);
    return std::string(hex);
  };
  std::string out;
  for (unsigned b = 0; b < 256; ++b) {
    if (!(*bytes)[b]) continue;
    unsigned e = b;
    while (e + 1 < 256 && (*bytes)[e + 1]) ++e;
    if (!out.empty()) out += ' ';
    out += name(b);
    if (e > b) out += "-" + name(e);
    b = e;
  }
  return out;
}

TEST(RequiredBytesTest, SetOfEachPattern) {
  struct Case {
    std::string_view pattern;
    std::string_view bytes;
  };
  const Case cases[] = {
      // The personal-data rules: a digit or an "@", never a letter.
      {R"(\b[2-9]{1}[0-9]{3}[-\s]?[0-9]{4}[-\s]?[0-9]{4}\b)", "2-9"},
      {R"(\b[A-Z]{5}[0-9]{4}[A-Z]{1}\b)", "0-9"},
      {R"(\b(\+91[-\s]?)?[6-9]\d{9}\b)", "6-9"},
      {R"(\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}\b)", "@"},
      // A sequence takes its rarest part; optional parts and assertions never count.
      {R"(\bAKIA[0-9A-Z]{16}\b)", "K"},
      {"a?b*c+", "c"},
      {"(?:xy)+", "x"},
      {"a{0,3}", "none"},
      {"x*", "none"},
      {"\\b", "none"},
      {"(?:)", "none"},
      {"a?\\bb?", "none"},
      // An alternation needs a set in every branch.
      {"q|z", "q z"},
      {"q|z*", "none"},
      {"(?:q|)z", "z"},
      // Non-ASCII characters count by their lead byte; case folding adds the orbit.
      {"\xC3\xA9", "C3"},
      {"[\xC3\xA9\xE0\xA4\x95]", "C3 E0"},
      {"(?i)k", "K k E2"},
      {"\\d", "0-9 D9 DB DF-E1 EA EF-F0"},
      {"[^a]", "00-` b-7F C2-F4"},
      // A class that matches nothing: the pattern never matches, so any line can be skipped.
      {"a[^\\s\\S]", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    CompileError error;
    const std::unique_ptr<Node> root = parse_pattern(c.pattern, &error);
    ASSERT_NE(root, nullptr) << error.reason;
    EXPECT_EQ(describe(required_bytes(*root)), c.bytes);
  }
}

ByteSet bytes_of(std::string_view members) {
  ByteSet set;
  for (char c : members) set.set(static_cast<unsigned char>(c));
  return set;
}

// find() against a byte-by-byte scan, from every offset of texts that put the set's bytes at
// every place of the 16-byte blocks, and the bytes just outside its ranges next to them.
TEST(RequiredBytesTest, ByteSetSearchAgreesWithAScan) {
  ByteSet all;
  all.set();
  ByteSet high;
  for (unsigned b = 0xC2; b <= 0xF4; ++b) high.set(b);
  const ByteSet sets[] = {
      bytes_of("@"),
      bytes_of("0123456789@"),
      bytes_of("\x01\x03\x05\x07\x09\x0B\x0D\x0F\x7F"),  // more runs than ranges: joined
      bytes_of("\xFF\x80"),
      high,
      ByteSet(),
      all,
  };
  std::mt19937 rng(11);
  for (const ByteSet& set : sets) {
    SCOPED_TRACE(describe(set));
    const ByteSetSearch search(set);
    for (int round = 0; round < 40; ++round) {
      std::string text(static_cast<std::size_t>(rng() % 70), '\0');
      for (char& c : text) {
        // Mostly neighbours of '0', '@' and the odd control bytes, then anything.
        const unsigned pick = rng() % 4;
        c = static_cast<char>(pick == 0   ? '/' + rng() % 12
                              : pick == 1 ? '?' + rng() % 3
                              : pick == 2 ? rng() % 16
                                          : rng() % 256);
      }
      for (std::size_t from = 0; from <= text.size(); ++from) {
        std::size_t expected = ByteSetSearch::npos;
        for (std::size_t p = from; p < text.size(); ++p) {
          if (set[static_cast<unsigned char>(text[p])]) {
            expected = p;
            break;
          }
        }
        ASSERT_EQ(search.find(text, from), expected) << "from " << from;
      }
    }
  }
}

// Random patterns over bytes that the line filter looks for, on random lines: the set agrees
// with the pattern-by-pattern reference, so no matching line is passed over.
TEST(RequiredBytesTest, FilteredSetsNeverDropAMatchingLine) {
  const std::vector<std::string> atoms = {"1",   "@",    "[2-4]", "\xC3\xA9", "\\d", "x",
                                          "\\b", "(?:)", "Q",     "\\s",      "."};
  const std::vector<std::string> units = {
      "1", "3", "@", "x", " ", "Q", "\xC3\xA9", "\xE0\xA5\xA7", "\n", "\r", "\xFF", "zz"};
  std::mt19937 rng(2026);
  auto atom = [&] { return atoms[rng() % atoms.size()]; };
  std::function<std::string(int)> pattern = [&](int depth) -> std::string {
    if (depth == 0) return atom();
    switch (rng() % 4) {
      case 0:
        return pattern(depth - 1) + pattern(depth - 1);
      case 1:
        return "(?:" + pattern(depth - 1) + "|" + pattern(depth - 1) + ")";
      case 2: {
        static const char* const kRepeats[] = {"*", "+", "?", "{2}", "{1,3}"};
        return "(?:" + pattern(depth - 1) + ")" + kRepeats[rng() % 5];
      }
      default:
        return atom();
    }
  };
  int sets_with_bytes = 0;
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> patterns;
    for (std::size_t k = 0; k < 1 + rng() % 3; ++k) patterns.push_back(pattern(3));
    const std::vector<std::string_view> views(patterns.begin(), patterns.end());
    auto set = RegexSet::compile(views);
    ASSERT_TRUE(set.has_value()) << patterns[0];
    bool has_bytes = true;
    for (std::string_view p : views) {
      CompileError error;
      const std::unique_ptr<Node> root = parse_pattern(p, &error);
      has_bytes = has_bytes && root && required_bytes(*root).has_value();
    }
    sets_with_bytes += has_bytes ? 1 : 0;
    for (int t = 0; t < 20; ++t) {
      std::string text;
      for (std::size_t k = rng() % 40; k > 0; --k) text += units[rng() % units.size()];
      const std::string difference = testing::check_set_agrees(*set, text);
      ASSERT_EQ(difference, "") << "patterns " << ::testing::PrintToString(patterns) << " text "
                                << ::testing::PrintToString(text);
    }
  }
  // The property is only worth something if the filter was on for many of the sets.
  EXPECT_GT(sets_with_bytes, 50);
}

}  // namespace
}  // namespace tolmark::regex
