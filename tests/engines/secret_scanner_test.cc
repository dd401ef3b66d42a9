// The secret leak scanner: line splitting (line feeds, CR LF, lone CR, empty lines), each
// vendor rule at its boundaries, one finding per rule per line ordered by line then rule, and
// the redacted form the report shows.
#include "engines/secret_scanner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmark::engines {
namespace {

constexpr char kAws[] = "AWS Access Key ID";
constexpr char kOpenAi[] = "OpenAI API Key";
constexpr char kGitHub[] = "GitHub Personal Access Token";
constexpr char kSlack[] = "Slack API Token";
constexpr char kPrivateKey[] = "RSA / OpenSSH Private Key Header";
constexpr char kStripe[] = "Stripe Secret Key";

// Made-up values of each vendor's form.
const std::string kAwsKey = "AKIAIOSFODNN7EXAMPLE";
const std::string kAwsKey2 = "AKIAZ7Y6X5W4V3U2T1S0";
const std::string kOpenAiKey = "sk-" + std::string(16, 'a') + std::string(16, '7') + "Zz";
const std::string kGitHubToken = "ghp_" + std::string(18, 'b') + std::string(18, '4');
const std::string kSlackToken = "xoxb-2048aZ987654";
const std::string kStripeKey = "sk_live_" + std::string(12, 'c') + std::string(12, '9');

TEST(SecretScannerTest, CompilesAllSixRulesInOrder) {
  const SecretScanner scanner;
  std::vector<std::string> names;
  for (const PatternRule& rule : scanner.rules()) names.push_back(rule.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{kAws, kOpenAi, kGitHub, kSlack, kPrivateKey, kStripe}));
}

TEST(SecretScannerTest, SplitsLinesWithoutCopying) {
  struct Case {
    std::string name;
    std::string text;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"empty text has no lines", "", {}},
      {"one line without a line feed", "a", {"a"}},
      {"no empty line after a final line feed", "a\n", {"a"}},
      {"a lone line feed is one empty line", "\n", {""}},
      {"empty lines are lines", "a\n\nb\n", {"a", "", "b"}},
      {"CR LF", "a\r\nb\r\n", {"a", "b"}},
      {"empty CR LF lines", "\r\n\r\n", {"", ""}},
      {"lone CR stays inside a line", "a\rb", {"a\rb"}},
      {"lone CR stays at the very end", "a\r", {"a\r"}},
      {"only the CR right before the line feed goes", "a\r\r\n", {"a\r"}},
      {"CR LF after a lone CR", "\r\r\nx", {"\r", "x"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> lines;
    const std::string_view text = c.text;
    for_each_line(text, [&](std::string_view line) {
      // Every line is a view into the text itself.
      EXPECT_GE(line.data(), text.data());
      EXPECT_LE(line.data() + line.size(), text.data() + text.size());
      lines.emplace_back(line);
    });
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(SecretScannerTest, FindingsByLineThenRule) {
  struct Case {
    std::string name;
    std::string code;
    std::vector<SecretFinding> expected;
  };
  const Case cases[] = {
      {"empty", "", {}},
      {"demonstration sample", "export AWS_KEY=\"" + kAwsKey + "\";", {{kAws, kAwsKey, 1}}},
      {"prose", "Nothing to see here.\nJust words.\n", {}},
      {"CR LF line numbering", "a = 1\r\nb = 2\r\nkey = " + kAwsKey + "\r\n", {{kAws, kAwsKey, 3}}},
      {"empty lines count", "\n\n" + kAwsKey, {{kAws, kAwsKey, 3}}},
      {"a lone CR does not end a line",
       "a\r" + kAwsKey + "\r" + kAwsKey2 + "\n" + kAwsKey2,
       {{kAws, kAwsKey, 1}, {kAws, kAwsKey2, 2}}},
      {"lone CR at the very end", kAwsKey + "\r", {{kAws, kAwsKey, 1}}},
      {"rule order, not position, within a line",
       "stripe=" + kStripeKey + " aws=" + kAwsKey,
       {{kAws, kAwsKey, 1}, {kStripe, kStripeKey, 1}}},
      {"only the leftmost match of a rule per line",
       kAwsKey + " " + kAwsKey2,
       {{kAws, kAwsKey, 1}}},
      {"same key on two lines", kAwsKey + "\n" + kAwsKey, {{kAws, kAwsKey, 1}, {kAws, kAwsKey, 2}}},
      {"a key split across lines is not a key", "AKIAIOSFOD\nNN7EXAMPLE", {}},
      {"aws key followed by a letter", kAwsKey + "X", {}},
      {"aws key followed by a digit", kAwsKey + "0", {}},
      {"aws key after a letter", "x" + kAwsKey, {}},
      {"aws key after an underscore", "_" + kAwsKey, {}},
      {"aws key after a digit", "1" + kAwsKey, {}},
      {"aws prefix is case-sensitive", "akiaIOSFODNN7EXAMPLE", {}},
      {"openai key", "OPENAI_API_KEY=" + kOpenAiKey, {{kOpenAi, kOpenAiKey, 1}}},
      {"openai key with a hyphen in its body", "sk-abcd-" + std::string(32, 'e'), {}},
      {"openai key with an underscore in its body", "sk-abcd_" + std::string(32, 'e'), {}},
      {"openai key one character short", "sk-" + std::string(31, 'e'), {}},
      {"github token", "token: " + kGitHubToken, {{kGitHub, kGitHubToken, 1}}},
      {"github token with 37 characters", kGitHubToken + "x", {}},
      {"slack token stops at the next non-word", kSlackToken + "-rest", {{kSlack, kSlackToken, 1}}},
      {"slack type letters",
       "xoxa-1234567890\nxoxp-1234567890\nxoxr-1234567890\nxoxs-1234567890\nxoxc-1234567890",
       {{kSlack, "xoxa-1234567890", 1},
        {kSlack, "xoxp-1234567890", 2},
        {kSlack, "xoxr-1234567890", 3},
        {kSlack, "xoxs-1234567890", 4}}},
      {"slack token body too short", "xoxb-123456789", {}},
      {"private key begin lines",
       "-----BEGIN RSA PRIVATE KEY-----\n-----BEGIN OPENSSH PRIVATE KEY-----\r\n"
       "x-----BEGIN EC PRIVATE KEY-----x",
       {{kPrivateKey, "-----BEGIN RSA PRIVATE KEY-----", 1},
        {kPrivateKey, "-----BEGIN OPENSSH PRIVATE KEY-----", 2},
        {kPrivateKey, "-----BEGIN EC PRIVATE KEY-----", 3}}},
      {"other begin lines",
       "-----begin rsa private key-----\n-----BEGIN PRIVATE KEY-----\n"
       "-----BEGIN DSA PRIVATE KEY-----\n-----BEGIN RSA PUBLIC KEY-----",
       {}},
      {"stripe live key", "STRIPE=" + kStripeKey, {{kStripe, kStripeKey, 1}}},
      {"stripe test key", "sk_test_" + std::string(24, 'c'), {}},
      {"all six kinds",
       kGitHubToken + " " + kAwsKey + "\n" + kStripeKey + " " + kOpenAiKey + "\n\n" +
           "-----BEGIN EC PRIVATE KEY----- " + kSlackToken,
       {{kAws, kAwsKey, 1},
        {kGitHub, kGitHubToken, 1},
        {kOpenAi, kOpenAiKey, 2},
        {kStripe, kStripeKey, 2},
        {kSlack, kSlackToken, 4},
        {kPrivateKey, "-----BEGIN EC PRIVATE KEY-----", 4}}},
  };
  const SecretScanner scanner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scanner.scan(c.code), c.expected);
  }
}

TEST(SecretScannerTest, RedactionKeepsFourCharacters) {
  struct Case {
    std::string name;
    std::string matched_text;
    std::string redacted;
  };
  const Case cases[] = {
      {"ascii", "AKIAIOSFODNN7EXAMPLE", "AKIA****"},
      {"characters, not bytes", "\u017c\u00f3\u0142\u0107\u0142abc",
       "\u017c\u00f3\u0142\u0107****"},
      {"four-byte characters", "\U0001F511\U0001F511\U0001F511\U0001F511\U0001F511",
       "\U0001F511\U0001F511\U0001F511\U0001F511****"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(redact_secret(c.matched_text), c.redacted);
  }
}

}  // namespace
}  // namespace tolmark::engines
