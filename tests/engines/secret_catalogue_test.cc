// The secrets catalogue: every row compiles and runs its own samples (the true one is found by
// that row with the confidence its check gives, the false one is not reported by it), the six
// scan-secrets rules lead the table unchanged, names are unique, and a line's matches are cut
// to the secret, judged and settled in table order.
#include "engines/secret_catalogue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engines/secret_scanner.h"

namespace tolmark::engines {
namespace {

bool reported(Confidence c) {
  return c == Confidence::kValidated || c == Confidence::kPattern || c == Confidence::kLow;
}

std::vector<SecretMatch> scan(const SecretCatalogue& catalogue, std::string_view line) {
  std::vector<SecretMatch> out;
  catalogue.scan(line, RuleMask(), out);
  return out;
}

TEST(SecretCatalogueTest, EveryRowRunsItsSamples) {
  const SecretCatalogue catalogue;
  ASSERT_EQ(catalogue.size(), secret_rows().size());
  for (std::size_t i = 0; i < catalogue.size(); ++i) {
    const SecretRow& row = catalogue.row(i);
    SCOPED_TRACE(std::string(row.name));
    EXPECT_TRUE(regex::Regex::compile(row.pattern).has_value());
    EXPECT_FALSE(row.true_sample.empty());
    EXPECT_FALSE(row.false_sample.empty());
    for (const char c : row.keywords) EXPECT_FALSE(c >= 'A' && c <= 'Z') << row.keywords;

    const Confidence expected =
        row.check == SecretCheck::kNone ? row.confidence : Confidence::kValidated;
    std::vector<Confidence> found;
    for (const SecretMatch& m : scan(catalogue, row.true_sample)) {
      if (m.row == i) found.push_back(m.confidence);
    }
    EXPECT_EQ(found, std::vector<Confidence>{expected}) << row.true_sample;

    for (const SecretMatch& m : scan(catalogue, row.false_sample)) {
      EXPECT_FALSE(m.row == i && reported(m.confidence))
          << row.false_sample << " gave " << confidence_name(m.confidence);
    }
  }
}

TEST(SecretCatalogueTest, TheSixScanSecretsRulesLeadUnchanged) {
  const std::vector<PatternRule> six = SecretScanner().rules();
  ASSERT_GE(secret_rows().size(), six.size());
  for (std::size_t i = 0; i < six.size(); ++i) {
    EXPECT_EQ(secret_rows()[i].name, six[i].name);
    EXPECT_EQ(secret_rows()[i].pattern, six[i].pattern.pattern());
  }
}

TEST(SecretCatalogueTest, NamesAreUnique) {
  std::set<std::string_view> names;
  for (const SecretRow& row : secret_rows()) EXPECT_TRUE(names.insert(row.name).second) << row.name;
}

TEST(SecretCatalogueTest, SettlesALine) {
  struct Case {
    std::string name;
    std::string line;
    // "row name=value:confidence", row by row, left to right within a row
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {"every match of a rule, not only the leftmost",
       "a=AKIAIOSFODNN7EXAMPLE b=AKIAJ7Q3ZX5WV2RT4PLM",
       {"AWS Access Key ID=AKIAIOSFODNN7EXAMPLE:placeholder",
        "AWS Access Key ID=AKIAJ7Q3ZX5WV2RT4PLM:validated"}},
      {"an AWS key ID outside the base32 alphabet stays a pattern finding",
       "AKIAZ7Y6X5W4V3U2T1S0",
       {"AWS Access Key ID=AKIAZ7Y6X5W4V3U2T1S0:pattern"}},
      {"documentation examples",
       "AKIAXXXXXXXXXXXXXXXX xoxp-1234567890",
       {"AWS Access Key ID=AKIAXXXXXXXXXXXXXXXX:placeholder",
        "Slack API Token=xoxp-1234567890:placeholder"}},
      {"an older Slack user token, whose first part is short for the scan-secrets rule",
       "xoxp-523423-234243-234233-e039d02840a0b9379c6a3b1f2d4e5c7a",
       {"Slack User Token=xoxp-523423-234243-234233-e039d02840a0b9379c6a3b1f2d4e5c7a:pattern"}},
      {"an earlier row wins an overlap: a token assigned to a token word",
       "GITHUB_TOKEN=ghp_Qm5vYyU1yJ3cKpXfN8sWtHa0LrZe7D1Gb3Mk",
       {"GitHub Personal Access Token=ghp_Qm5vYyU1yJ3cKpXfN8sWtHa0LrZe7D1Gb3Mk:pattern"}},
      {"a generic value is cut to the secret",
       R"(password: "Wq3!zR8#nLp5")",
       {"Generic Password Assignment=Wq3!zR8#nLp5:low"}},
      {"a generic value under the entropy threshold is rejected",
       "password=aaaaaabbbbbb",
       {"Generic Password Assignment=aaaaaabbbbbb:rejected"}},
      {"references and stand-ins are placeholders",
       R"(password="${DB_PASSWORD}" secret=your_secret_here)",
       {"Generic Password Assignment=${DB_PASSWORD}:placeholder",
        "Generic Secret Assignment=your_secret_here:placeholder"}},
      {"a URL password",
       "postgres://app:Zt7#qL2m@db.internal:5432/hr",
       {"PostgreSQL Credentials In URL=Zt7#qL2m:low"}},
      {"an empty key block written into a string",
       R"(k = "-----BEGIN OPENSSH PRIVATE KEY-----\n-----END OPENSSH PRIVATE KEY-----")",
       {"RSA / OpenSSH Private Key Header=-----BEGIN OPENSSH PRIVATE KEY-----:placeholder"}},
      {"a key block's begin line alone",
       "-----BEGIN PRIVATE KEY-----",
       {"Private Key (PKCS #8)=-----BEGIN PRIVATE KEY-----:pattern"}},
      {"a JWT whose header is not JSON",
       "eyJub3Rqc29u.eyJzdWIiOiIxIn0.c2lnbmF0dXJlYnl0ZXM",
       {"JSON Web Token=eyJub3Rqc29u.eyJzdWIiOiIxIn0.c2lnbmF0dXJlYnl0ZXM:pattern"}},
  };
  const SecretCatalogue catalogue;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> found;
    for (const SecretMatch& m : scan(catalogue, c.line)) {
      found.push_back(std::string(catalogue.row(m.row).name) + "=" +
                      c.line.substr(m.begin, m.end - m.begin) + ":" +
                      std::string(confidence_name(m.confidence)));
    }
    EXPECT_EQ(found, c.expected);
  }
}

// A row the mask rules out is not searched, wherever it sits in the table (the mask of a line
// is decided 64 rows at a time).
TEST(SecretCatalogueTest, ARuledOutRowIsNotSearched) {
  const SecretCatalogue catalogue;
  auto finds_row = [&](std::size_t row, const RuleMask& mask) {
    std::vector<SecretMatch> out;
    catalogue.scan(catalogue.row(row).true_sample, mask, out);
    return std::any_of(out.begin(), out.end(), [&](const SecretMatch& m) { return m.row == row; });
  };
  for (const std::size_t row :
       {std::size_t{0}, std::size_t{63}, std::size_t{64}, std::size_t{130}, catalogue.size() - 1}) {
    SCOPED_TRACE(row);
    ASSERT_TRUE(finds_row(row, RuleMask()));
    RuleMask without;
    without.rule_out(row);
    EXPECT_FALSE(finds_row(row, without));
    EXPECT_TRUE(finds_row(row, RuleMask(std::vector<std::uint64_t>(5, ~std::uint64_t{0}))));
  }
}

}  // namespace
}  // namespace tolmark::engines

namespace tolmark::engines {
namespace {

// The README's table of kinds, made from the rows: one line per family with its number of kinds
// and their names, a check mark on the kinds whose check can validate a finding.
std::string readme_table() {
  std::string table =
      "| family | kinds | names (✓: a check can make the finding validated) |\n|---|---|---|\n";
  std::string_view family;
  std::vector<std::string> names;
  auto flush = [&] {
    if (names.empty()) return;
    table += "| " + std::string(family) + " | " + std::to_string(names.size()) + " | ";
    for (std::size_t i = 0; i < names.size(); ++i) table += (i ? ", " : "") + names[i];
    table += " |\n";
    names.clear();
  };
  for (const SecretRow& row : secret_rows()) {
    if (row.family != family) flush();
    family = row.family;
    std::string name(row.name);
    for (std::size_t at = name.find('|'); at != std::string::npos; at = name.find('|', at + 2))
      name.replace(at, 1, "\\|");
    names.push_back(name + (row.check == SecretCheck::kNone ? "" : " ✓"));
  }
  flush();
  return table;
}

TEST(SecretCatalogueTest, ReadmeTableMatchesTheRows) {
  std::ifstream file(TOLMARK_README);
  ASSERT_TRUE(file) << TOLMARK_README;
  const std::string readme{std::istreambuf_iterator<char>(file), {}};
  const std::string begin = "<!-- secrets catalogue table: written by secret_catalogue_test -->\n";
  const std::string end = "<!-- end of the secrets catalogue table -->";
  const std::size_t from = readme.find(begin);
  const std::size_t to = readme.find(end);
  ASSERT_NE(from, std::string::npos);
  ASSERT_NE(to, std::string::npos);
  if (std::getenv("TOLMARK_WRITE_README_TABLE") != nullptr) {  // the generator's mode
    std::ofstream(TOLMARK_README, std::ios::binary)
        << readme.substr(0, from + begin.size()) << readme_table() << readme.substr(to);
    return;
  }
  EXPECT_EQ(readme.substr(from + begin.size(), to - from - begin.size()), readme_table())
      << "rerun with TOLMARK_WRITE_README_TABLE=1 to write the table into README.md";
}

}  // namespace
}  // namespace tolmark::engines
