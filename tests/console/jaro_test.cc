// Jaro similarity against values worked out by hand, and the suggestion list built on it.
#include "console/jaro.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "console/suggestions.h"

namespace tolmark::console {
namespace {

// Each value counts characters as scalars, not bytes. "Demo" and "demo" match only e, m and o
// within a window of one, giving (3/4 + 3/4 + 1)/3 = 2.5/3. "ab" and "ba" have a window of zero,
// so nothing matches.
TEST(JaroTest, KnownValues) {
  struct Row {
    std::string_view a;
    std::string_view b;
    double similarity;
  } rows[] = {
      {"", "", 1.0},
      {"", "a", 0.0},
      {"abc", "abc", 1.0},
      {"abc", "xyz", 0.0},
      {"MARTHA", "MARHTA", 17.0 / 18.0},  // one transposition
      {"DIXON", "DICKSONX", 0.7666666666666667},
      {"DWAYNE", "DUANE", 0.8222222222222222},
      {"scan", "scan-pii", 2.5 / 3.0},
      {"scan", "scan-secrets", (1.0 + 4.0 / 12.0 + 1.0) / 3.0},
      {"Demo", "demo", 2.5 / 3.0},
      {"txt", "text", (1.0 + 0.75 + 1.0) / 3.0},
      {"ab", "ba", 0.0},  // too far apart to match in a 2-letter word
      {"é", "é", 1.0},    // scalars, not bytes
      {"éa", "éb", 2.0 / 3.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.a) + " / " + std::string(row.b));
    EXPECT_NEAR(jaro_similarity(row.a, row.b), row.similarity, 1e-12);
    // Swapping the arguments must give the same value.
    EXPECT_NEAR(jaro_similarity(row.b, row.a), row.similarity, 1e-12);
  }
}

// For "scan", scan-pii scores 2.5/3 ≈ 0.83 and scan-secrets (1 + 4/12 + 1)/3 ≈ 0.78, so ascending
// order puts scan-secrets first. The other names fall under the cutoff and are left out.
TEST(SuggestionsTest, SimilarNamesAscendingAboveThreshold) {
  const std::vector<std::string_view> names = {"scan-pii",   "scan-secrets", "inspect-sql",
                                               "shred-demo", "demo",         "help"};
  struct Row {
    std::string_view typed;
    std::vector<std::string> expected;
  } rows[] = {
      {"scan", {"scan-secrets", "scan-pii"}},
      {"Demo", {"demo"}},
      {"inspect", {"inspect-sql"}},
      {"zzz", {}},
      {"", {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.typed);
    EXPECT_EQ(similar_names(row.typed, names), row.expected);
  }
}

}  // namespace
}  // namespace tolmark::console
