// The bulk line scanner: which findings a line yields and in which order, where they are,
// and how a scan that starts mid-input or on a piece of a line places them.
#include "engines/line_scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engines/rule_sets.h"

namespace tolmark::engines {
namespace {

// "rule_set/rule@line:column+offset=sample"
std::string describe(const ScanFinding& f) {
  return std::string(f.rule_set) + "/" + std::string(f.rule) + "@" + std::to_string(f.line) + ":" +
         std::to_string(f.column) + "+" + std::to_string(f.offset) + "=" + f.sample;
}

std::vector<std::string> scan_text(const LineScanner& scanner, std::string_view text,
                                   TextPosition start = {}) {
  std::vector<std::string> found;
  scanner.scan(text, start, [&](ScanFinding&& f) { found.push_back(describe(f)); });
  return found;
}

LineScanner all_sets() {
  const RuleSetRegistry registry = builtin_rule_sets();
  return LineScanner({*registry.make("pii"), *registry.make("secrets"), *registry.make("sql")});
}

TEST(LineScannerTest, FindingsPerLineInRuleSetAndEngineOrder) {
  const LineScanner scanner = all_sets();
  struct Case {
    std::string text;
    std::vector<std::string> findings;
  };
  const std::vector<Case> cases = {
      // Personal data: every match of each rule, rule by rule, then by position: the PAN
      // stands first in the line but its rule comes after the Aadhaar rule.
      {"PAN ABCDE1234F, 9876 5432 1098 and 2345-6789-0123\n",
       {"pii/Indian Aadhaar UIDAI Number@1:17+16=9876 5432 ****",
        "pii/Indian Aadhaar UIDAI Number@1:36+35=2345-6789-****",
        "pii/Indian Income Tax PAN Card@1:5+4=ABCDE1****"}},
      // Secrets: every match of each rule, rule by rule (a second key of a rule is not hidden
      // by the first); Stripe is the last of the six rules.
      {"sk_live_0123456789abcdefghijklmn AKIAABCDEFGHIJKLMNOP AKIAZZZZZZZZZZZZZZZZ",
       {"secrets/AWS Access Key ID@1:34+33=AKIA****", "secrets/AWS Access Key ID@1:55+54=AKIA****",
        "secrets/Stripe Secret Key@1:1+0=sk_l****"}},
      // SQL: one verdict per line, the first rule that matches; lines are counted, CRLF
      // dropped, and the sets come in the order they were given.
      {"-- x OR 1=1\r\n\nasha@example.com; DROP TABLE t\n",
       {"sql/Stacked Tautology Injection@1:6+5=OR 1=1",
        "pii/Customer Personal Email@3:1+14=asha@example****",
        "sql/Destructive DDL Injection@3:19+32=DROP TABLE"}},
      {"", {}},
      {"\n\n\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scan_text(scanner, c.text), c.findings);
  }
}

TEST(LineScannerTest, PositionsContinueFromWhereThePieceStarts) {
  const LineScanner scanner(std::vector<RuleSet>{secrets_rule_set()});
  // Whole lines in the middle of an input: lines and offsets continue from `start`.
  EXPECT_EQ(scan_text(scanner, "x\nkey AKIAABCDEFGHIJKLMNOP\n", TextPosition{41, 1000}),
            std::vector<std::string>{"secrets/AWS Access Key ID@42:5+1006=AKIA****"});
  // A piece of an overlong line: the column counts the bytes of the line before it, and the
  // character column its characters (three bytes of Devanagari are one).
  std::vector<ScanFinding> found;
  scanner.scan_line("= AKIAABCDEFGHIJKLMNOP", 7, 5000, LinePiece{300, 100},
                    [&](ScanFinding&& f) { found.push_back(std::move(f)); });
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].column, 303u);
  EXPECT_EQ(found[0].char_column, 103u);
  EXPECT_EQ(found[0].offset, 5002u);
  EXPECT_EQ(found[0].line, 7u);
  EXPECT_EQ(found[0].value, "AKIAABCDEFGHIJKLMNOP");
}

TEST(LineScannerTest, ScanReturnsTheLineFeedsOfTheWholeText) {
  // The count serves the reader in place of its own: lines after the last finding, a text with
  // no finding and one without a final line feed count as fully as the rest.
  const LineScanner scanner = all_sets();
  struct Case {
    std::string text;
    std::uint64_t line_feeds;
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"\n\n\n", 3},
      {"no finding here\nnor here", 1},
      {"key AKIAABCDEFGHIJKLMNOP\n", 1},
      {"key AKIAABCDEFGHIJKLMNOP\n\nafter\n\n", 4},
      {"a\nb\nkey AKIAABCDEFGHIJKLMNOP", 2},
      {"a\r\nasha@example.com\r\nb\r\nc AKIAABCDEFGHIJKLMNOP\r\n" + std::string(300, 'x') + "\n",
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scanner.scan(c.text, TextPosition{7, 100}, [](ScanFinding&&) {}), c.line_feeds);
  }
}

TEST(LineScannerTest, CharacterColumnsHoldWhenALaterRuleMatchesEarlierInTheLine) {
  // Two-byte "é" before each value: byte and character columns part ways. The phone rule
  // reports its matches left to right, then the e-mail rule starts again near the line's start.
  const LineScanner scanner = all_sets();
  std::vector<std::string> found;
  scanner.scan("é 9876543210 é a@b.in é c@d.in é 9123456780\n", {}, [&](ScanFinding&& f) {
    found.push_back(std::string(f.rule) + ":" + std::to_string(f.column) + "/" +
                    std::to_string(f.char_column));
  });
  EXPECT_EQ(found, (std::vector<std::string>{
                       "Indian Phone / Mobile Number:4/3", "Indian Phone / Mobile Number:38/34",
                       "Customer Personal Email:18/16", "Customer Personal Email:28/25"}));
}

TEST(LineScannerTest, RejectedFindingsSayWhy) {
  // The identifier catalogue's reasons, and a rule set whose own check fails.
  const RuleSetRegistry registry = builtin_rule_sets();
  RuleSet judged = scan_secrets_rule_set();
  judged.judge = [](std::size_t, std::string_view value) {
    return value.ends_with("P") ? Confidence::kRejected : Confidence::kValidated;
  };
  const LineScanner scanner({*registry.make("identifiers"), judged});
  std::vector<std::string> found;
  scanner.scan("UID 2345 6789 0124 and 2345 6789 0123\nUTR 234567890124\nAKIAABCDEFGHIJKLMNOP\n",
               {}, [&](ScanFinding&& f) {
                 found.push_back(std::to_string(f.line) + ":" +
                                 std::string(confidence_name(f.confidence)) + "/" +
                                 std::string(rejection_name(f.rejection)));
               });
  EXPECT_EQ(found, (std::vector<std::string>{"1:validated/", "1:rejected/check failed",
                                             "2:rejected/transaction reference",
                                             "3:rejected/check failed"}));
}

TEST(LineScannerTest, RegistryBuildsTheEnginesRulesByName) {
  RuleSetRegistry registry = builtin_rule_sets();
  EXPECT_EQ(registry.names(), (std::vector<std::string>{"identifiers", "pii", "secrets", "sql"}));
  EXPECT_FALSE(registry.make("cards").has_value());
  // An added set is built by its own factory, under the name it was added with.
  registry.add("custom", [] {
    RuleSet set = sql_rule_set();
    set.rules.erase(set.rules.begin() + 1, set.rules.end());
    return set;
  });
  const auto custom = registry.make("custom");
  ASSERT_TRUE(custom.has_value());
  EXPECT_EQ(custom->name, "custom");
  ASSERT_EQ(custom->rules.size(), 1u);
  EXPECT_EQ(custom->rules[0].name, "Stacked Tautology Injection");
}

// The names a set's rules have, told without building it, are the built set's names in order:
// the project file checks its disabled rules against them.
TEST(LineScannerTest, RegistryTellsRuleNamesAsTheBuiltSetsHaveThem) {
  RuleSetRegistry registry = builtin_rule_sets();
  registry.add("custom", [] {
    RuleSet set = sql_rule_set();
    set.rules.erase(set.rules.begin() + 1, set.rules.end());
    return set;
  });
  for (const std::string& name : registry.names()) {
    SCOPED_TRACE(name);
    const std::optional<RuleSet> set = registry.make(name);
    std::vector<std::string> built;
    for (const PatternRule& rule : set->rules) built.push_back(rule.name);
    EXPECT_FALSE(built.empty());
    EXPECT_EQ(registry.rule_names(name), built);
  }
  EXPECT_FALSE(registry.rule_names("cards").has_value());
}

// Two rule sets that find one value must not show it whole between them: every finding on a
// value shows the same sample, and that sample hides part of it.
TEST(LineScannerTest, RuleSetsFindingOneValueShareTheStrongerMask) {
  const RuleSetRegistry registry = builtin_rule_sets();
  const LineScanner scanner({*registry.make("pii"), *registry.make("identifiers")});
  const std::vector<std::string> values = {"2345 6789 0124", "2345-6789-0124",   "234567890124",
                                           "ABCPK4821Q",     "asha@example.com", "9876543210",
                                           "+91 9876543210"};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    const std::vector<ScanFinding> findings = scanner.scan_all("id: " + value + " end");
    std::vector<std::string> samples;
    for (const ScanFinding& finding : findings) {
      if (finding.offset < 4 + value.size() && finding.offset + finding.value.size() > 4) {
        samples.push_back(finding.sample);
        EXPECT_EQ(value.find(finding.sample), std::string::npos) << finding.rule;
      }
    }
    ASSERT_GE(samples.size(), 2u);  // found by both sets
    for (const std::string& sample : samples) EXPECT_EQ(sample, samples.front());
  }
}

}  // namespace
}  // namespace tolmark::engines
