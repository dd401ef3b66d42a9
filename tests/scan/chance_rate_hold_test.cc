// The chance-rate hold of one input: what waits, what goes straight on, and the verdict taken
// when an input has more findings than may wait.
#include "scan/chance_rate_hold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engines/rule_sets.h"
#include "tests/engines/identifier_examples.h"

namespace tolmark::scan {
namespace {

namespace examples = engines::examples;
using engines::Confidence;
using engines::Rejection;

// `count` twelve-digit numbers, one line each; with `chance`, one in ten passes Verhoeff and the
// others are one digit off, else every one is a valid Aadhaar number.
std::string numbers(unsigned count, bool chance, unsigned seed) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) {
    std::string n =
        chance ? examples::with_verhoeff(std::to_string(2 + i % 8) + examples::digits(10, seed + i))
               : examples::aadhaar(seed + i);
    if (chance && i % 10 != 3) n.back() = static_cast<char>('0' + (n.back() - '0' + 1) % 10);
    text += "id " + n + "\n";
  }
  return text;
}

struct Seen {
  std::vector<engines::ScanFinding> findings;  // in the order handed on
  std::size_t before_finish = 0;               // how many were handed on before finish()
};

Seen run_hold(const std::string& text, bool hold) {
  static const engines::LineScanner scanner({engines::identifiers_rule_set()});
  ChanceRateHold chance(scanner, hold);
  Seen seen;
  const ChanceRateHold::Emit emit = [&](engines::ScanFinding&& f) {
    seen.findings.push_back(std::move(f));
  };
  scanner.scan(text, engines::TextPosition{}, [&](engines::ScanFinding&& f) {
    chance.count(f);
    chance.offer(std::move(f), emit);
  });
  seen.before_finish = seen.findings.size();
  chance.finish(emit);
  return seen;
}

std::size_t rejected_for_chance(const std::vector<engines::ScanFinding>& findings) {
  std::size_t n = 0;
  for (const auto& f : findings) n += f.rejection == Rejection::kChanceRate ? 1 : 0;
  return n;
}

TEST(ChanceRateHold, JudgesAtTheEndAndKeepsTheOrder) {
  const std::string text = "mail ravi.k@example.in\n" + numbers(50, true, 10) + "PAN ABCPK4821Q\n" +
                           numbers(50, true, 60);
  const Seen seen = run_hold(text, true);
  // The mail before the first number goes on at once; everything after it waits.
  EXPECT_EQ(seen.before_finish, 1u);
  ASSERT_EQ(seen.findings.size(), 102u);
  for (std::size_t i = 1; i < seen.findings.size(); ++i) {
    EXPECT_LT(seen.findings[i - 1].offset, seen.findings[i].offset);
  }
  EXPECT_EQ(rejected_for_chance(seen.findings), 10u);
  EXPECT_EQ(seen.findings[51].rule, "PAN");
  EXPECT_EQ(seen.findings[51].confidence, Confidence::kValidated);
}

TEST(ChanceRateHold, AStreamGoesStraightOn) {
  const Seen seen = run_hold(numbers(100, true, 10), false);
  EXPECT_EQ(seen.before_finish, 100u);
  EXPECT_EQ(rejected_for_chance(seen.findings), 0u);
}

// Past the bound the verdict is taken on what was counted so far and holds for the rest.
TEST(ChanceRateHold, PastTheBoundTheVerdictSoFarHolds) {
  const unsigned bound = ChanceRateHold::kMaxHeldFindings;
  const Seen at_chance = run_hold(numbers(bound + 1000, true, 10), true);
  EXPECT_EQ(at_chance.before_finish, bound + 1000u);
  EXPECT_EQ(rejected_for_chance(at_chance.findings), (bound + 1000u + 6) / 10);  // i % 10 == 3

  const Seen real_first = run_hold(numbers(bound, false, 10) + numbers(1000, true, 90000), true);
  EXPECT_EQ(rejected_for_chance(real_first.findings), 0u);
  std::size_t validated = 0;
  for (const auto& f : real_first.findings) {
    validated += f.confidence == Confidence::kValidated ? 1 : 0;
  }
  EXPECT_EQ(validated, bound + 100u);
}

}  // namespace
}  // namespace tolmark::scan
