// The start search's SIMD kernel: the nibble tables tell each set exactly when eight rectangles
// cover it (and a superset when not), and every kernel this processor runs answers the same
// first candidate as a byte-at-a-time reference, at block edges and in the tail of the text.
#include "regex/nibble_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tolmark::regex {
namespace {

ByteSet set_of(std::string_view bytes) {
  ByteSet set;
  for (const char c : bytes) set.set(static_cast<unsigned char>(c));
  return set;
}

ByteSet range(unsigned lo, unsigned hi) {
  ByteSet set;
  for (unsigned b = lo; b <= hi; ++b) set.set(b);
  return set;
}

const ByteSet kDigits = range('0', '9');
const ByteSet kHigh = range(0x80, 0xFF);

ByteSet diagonal() {  // one distinct row of low nibbles per high nibble: sixteen rectangles
  ByteSet set;
  for (unsigned h = 0; h < 16; ++h) set.set(h * 16 + h);
  return set;
}

TEST(NibbleSearchTest, TablesTellTheSet) {
  struct Case {
    const char* name;
    ByteSet set;
    bool exact;
  };
  const Case cases[] = {
      {"digits", kDigits, true},
      {"digits and high bytes", kDigits | kHigh, true},
      {"digits, capitals and high bytes", kDigits | range('A', 'Z') | kHigh, true},
      {"e-mail run", set_of("%+-._") | kDigits | range('A', 'Z') | range('a', 'z'), true},
      {"one byte", set_of("@"), true},
      {"every byte", range(0, 255), true},
      {"no byte", ByteSet{}, true},
      {"diagonal", diagonal(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NibbleFactor f = nibble_factor({c.set}, {0});
    EXPECT_EQ(f.exact, c.exact);
    for (unsigned b = 0; b < 256; ++b) {
      const bool passes = f.passes(0, static_cast<unsigned char>(b));
      if (c.set[b]) {
        EXPECT_TRUE(passes) << b;  // never a byte of the set missed
      }
      if (c.exact) {
        EXPECT_EQ(passes, c.set[b]) << b;
      }
    }
  }
}

std::vector<SimdLevel> levels() {
  std::vector<SimdLevel> out = {SimdLevel::kPortable};
  if (best_simd_level() != SimdLevel::kPortable) out.push_back(SimdLevel::kSsse3);
  if (best_simd_level() == SimdLevel::kAvx2) out.push_back(SimdLevel::kAvx2);
  return out;
}

// The first position from `from` where the factor's sets (in text order) hold, byte by byte.
std::size_t reference(const std::vector<ByteSet>& sets, std::string_view text, std::size_t from) {
  for (std::size_t p = from; p + sets.size() <= text.size(); ++p) {
    bool all = true;
    for (std::size_t j = 0; j < sets.size() && all; ++j) {
      all = sets[j][static_cast<unsigned char>(text[p + j])];
    }
    if (all) return p;
  }
  return std::string_view::npos;
}

TEST(NibbleSearchTest, EveryKernelFindsTheFirstCandidate) {
  struct Case {
    const char* name;
    std::vector<ByteSet> sets;
    std::vector<std::size_t> order;
  };
  const Case cases[] = {
      {"one byte", {set_of("@")}, {0}},
      {"run-back pair", {set_of("@"), range('a', 'z') | set_of("-.")}, {0, 1}},
      {"four digits",
       {kDigits | set_of("K"), kDigits | set_of("I") | kHigh, kDigits | set_of("A") | kHigh,
        kDigits | range('A', 'Z') | kHigh},
       {0, 1, 2, 3}},
      {"rarest last", {range('a', 'z'), set_of("xy"), set_of("q")}, {2, 1, 0}},
      {"superset", {diagonal(), kDigits}, {1, 0}},
  };
  // Bytes that fall in and out of the sets, the high ones among them.
  const std::string alphabet = std::string("09AIKZaqxyz@-. _") + "\x11\x80\xC3\xFF";
  std::mt19937 rng(26);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NibbleFactor f = nibble_factor(c.sets, c.order);
    for (int round = 0; round < 300; ++round) {
      // Lengths around the blocks of 16 and 32 bytes, and sparse or dense hits.
      std::string text(rng() % 100, ' ');
      const std::size_t spread = 1 + rng() % alphabet.size();
      for (char& ch : text) ch = alphabet[rng() % spread];
      for (std::size_t from = 0; from <= text.size(); from += 1 + rng() % 7) {
        const auto* d = reinterpret_cast<const unsigned char*>(text.data());
        std::size_t expected = reference(c.sets, text, from);
        if (!f.exact) {  // a candidate the sets refuse is confirmed and passed over
          std::size_t p = from;
          while (true) {
            const std::size_t at =
                find_nibble_candidate(f, d, text.size(), p, SimdLevel::kPortable);
            if (at == std::string_view::npos || reference(c.sets, text, at) == at) {
              EXPECT_EQ(at, expected);
              break;
            }
            p = at + 1;
          }
          expected = find_nibble_candidate(f, d, text.size(), from, SimdLevel::kPortable);
        }
        for (const SimdLevel level : levels()) {
          ASSERT_EQ(find_nibble_candidate(f, d, text.size(), from, level), expected)
              << ::testing::PrintToString(text) << " from " << from << " level "
              << static_cast<int>(level);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolmark::regex
