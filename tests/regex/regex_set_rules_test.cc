// RegexSet over the real rule tables of the personal-data sniffer, the secret scanner and the
// SQL interceptor (each alone and all together), on generated multi-line texts with the rules'
// own tokens, Hindi prose, long lines, CR LF line ends and invalid UTF-8: the matching lines
// and the matches in them must be exactly what the engines' rules find line by line. The
// lines themselves must be those of engines::for_each_line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "engines/dpdp_pii_sniffer.h"
#include "engines/secret_catalogue.h"
#include "engines/secret_scanner.h"
#include "engines/sql_interceptor.h"
#include "regex/regex_set.h"
#include "tests/regex/oracle_text_generator.h"
#include "tests/regex/set_reference.h"

namespace tolmark::regex::testing {
namespace {

std::vector<std::string> patterns_of(const std::vector<engines::PatternRule>& rules) {
  std::vector<std::string> out;
  for (const engines::PatternRule& rule : rules) out.push_back(rule.pattern.pattern());
  return out;
}

constexpr const char* kHindi[] = {
    "\xE0\xA4\x97\xE0\xA5\x8D\xE0\xA4\xB0\xE0\xA4\xBE\xE0\xA4\xB9\xE0\xA4\x95 ",  // ग्राहक
    "\xE0\xA4\xB8\xE0\xA4\x82\xE0\xA4\xAA\xE0\xA4\xB0\xE0\xA5\x8D\xE0\xA4\x95 ",  // संपर्क
    "\xE0\xA5\xAF\xE0\xA5\xAE\xE0\xA5\xAD\xE0\xA5\xAC",                           // ९८७६
    "\xE0\xA4\x95\xE0\xA4\xBE",                                                   // का
    "\xE2\x80\x94",                                                               // —
};

std::string generated_text(OracleGenerator& gen) {
  constexpr const char* kLineEnds[] = {"\n", "\r\n", "\r", "\n\n"};
  std::string text;
  const int lines = 1 + gen.below(12);
  for (int l = 0; l < lines; ++l) {
    const int pieces = gen.chance(10) ? 40 : 1 + gen.below(4);  // now and then a long line
    for (int k = 0; k < pieces; ++k) {
      if (gen.chance(25)) text += gen.pick(kHindi);
      text += gen.product_text(gen.below(OracleGenerator::kProductShapes));
      if (gen.chance(20)) text += gen.pick(kHindi);
    }
    if (l + 1 < lines || gen.chance(50)) text += gen.pick(kLineEnds);
  }
  if (gen.chance(20)) text = gen.with_invalid_bytes(std::move(text));
  return text;
}

TEST(RegexSetRulesTest, EngineRuleTablesOnGeneratedLines) {
  std::vector<std::vector<std::string>> tables = {
      patterns_of(engines::DpdpPiiSniffer().rules()),
      patterns_of(engines::SecretScanner().rules()),
      patterns_of(engines::SqlInterceptor().rules()),
  };
  std::vector<std::string> all;
  for (const auto& table : tables) all.insert(all.end(), table.begin(), table.end());
  tables.push_back(all);
  OracleGenerator gen(20261215);
  for (const std::vector<std::string>& table : tables) {
    std::vector<std::string_view> views(table.begin(), table.end());
    auto set = RegexSet::compile(views);
    ASSERT_TRUE(set.has_value());
    int matching = 0;
    for (int t = 0; t < 400; ++t) {
      const std::string text = generated_text(gen);
      const std::string difference = check_set_agrees(*set, text);
      ASSERT_EQ(difference, "");
      matching += static_cast<int>(reference_matching_lines(*set, text).size());
    }
    EXPECT_GT(matching, 100) << "the texts should exercise the rules";
  }
}

// The secrets catalogue with the personal-data rules is more than 64 patterns: which of them
// match a line is decided 64 at a time, and must still be what each pattern finds. The lines
// hold the rows' own true samples, so rows past the 64th match too.
TEST(RegexSetRulesTest, WhichOfMoreThanSixtyFourPatternsMatch) {
  std::vector<std::string> table = patterns_of(engines::DpdpPiiSniffer().rules());
  std::vector<std::string_view> samples;
  for (const engines::SecretRow& row : engines::secret_rows()) {
    table.emplace_back(row.pattern);
    samples.push_back(row.true_sample);
  }
  std::vector<std::string_view> views(table.begin(), table.end());
  auto set = RegexSet::compile(views);
  ASSERT_TRUE(set.has_value());
  ASSERT_GT(set->size(), 3 * RegexSet::kMaxMaskPatterns);
  OracleGenerator gen(26);
  for (int t = 0; t < 60; ++t) {
    std::string text = generated_text(gen);
    for (int k = gen.below(4); k >= 0; --k) {
      text += gen.chance(50) ? " " : "\n";
      text += samples[static_cast<std::size_t>(gen.below(static_cast<int>(samples.size())))];
    }
    ASSERT_EQ(check_set_agrees(*set, text), "");
  }
}

TEST(RegexSetRulesTest, LinesAreTheEnginesLines) {
  OracleGenerator gen(7);
  for (int t = 0; t < 200; ++t) {
    const std::string text = generated_text(gen);
    std::vector<SetLine> engine_lines;
    engines::for_each_line(text, [&](std::string_view line) {
      engine_lines.push_back({static_cast<std::size_t>(line.data() - text.data()), line});
    });
    EXPECT_EQ(split_lines(text), engine_lines);
  }
}

}  // namespace
}  // namespace tolmark::regex::testing
