// The secrets catalogue's checks: CRC-32 and base62 against known values, base64 decoding, the
// entropy measure, each format check on passing, failing and placeholder inputs, and what reads
// as a documentation example.
#include "engines/secret_checks.h"

#include <gtest/gtest.h>

#include <string>

namespace tolmark::engines {
namespace {

TEST(SecretChecksTest, KnownValues) {
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);  // the CRC-32 check value
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(base62(0, 6), "000000");
  EXPECT_EQ(base62(61, 2), "0z");
  EXPECT_EQ(base62(62, 0), "10");
  EXPECT_EQ(base62(0xFFFFFFFFu, 6), "4gfFC3");
  EXPECT_EQ(decode_base64("YWxhZGRpbjpvcGVuc2VzYW1l"), "aladdin:opensesame");
  EXPECT_EQ(decode_base64("-_8"), std::string("\xfb\xff", 2));  // URL-safe, unpadded
  EXPECT_EQ(decode_base64("a"), std::nullopt);
  EXPECT_EQ(decode_base64("ab!c"), std::nullopt);
  EXPECT_DOUBLE_EQ(shannon_entropy(""), 0);
  EXPECT_DOUBLE_EQ(shannon_entropy("aaaa"), 0);
  EXPECT_DOUBLE_EQ(shannon_entropy("abab"), 1);
  EXPECT_DOUBLE_EQ(shannon_entropy("abcdefgh"), 3);
}

TEST(SecretChecksTest, FormatChecks) {
  const std::string random = "Qm5vYyU1yJ3cKpXfN8sWtHa0LrZe7D";
  const std::string github = "ghp_" + random + base62(crc32(random), 6);
  std::string wrong_sum = github;
  wrong_sum.back() = wrong_sum.back() == 'A' ? 'B' : 'A';
  struct Case {
    std::string name;
    SecretCheck check;
    std::string line;
    std::size_t begin, end;  // the value; end npos: to the line's end
    CheckOutcome expected;
  };
  const std::string pem_begin = "-----BEGIN EC PRIVATE KEY-----";
  const Case cases[] = {
      {"GitHub checksum", SecretCheck::kGitHubCrc32, github, 0, std::string::npos,
       CheckOutcome::kPassed},
      {"GitHub checksum off by one digit", SecretCheck::kGitHubCrc32, wrong_sum, 0,
       std::string::npos, CheckOutcome::kFailed},
      {"AWS base32", SecretCheck::kAwsKeyId, "ASIAJ7Q3ZX5WV2RT4PLM", 0, std::string::npos,
       CheckOutcome::kPassed},
      {"AWS with a 0", SecretCheck::kAwsKeyId, "AKIAJ7Q3ZX5WV2RT4PL0", 0, std::string::npos,
       CheckOutcome::kFailed},
      {"JWT", SecretCheck::kJwt, "eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig", 0, std::string::npos,
       CheckOutcome::kPassed},
      {"JWT without alg", SecretCheck::kJwt, "eyJ0eXAiOiJKV1QifQ.eyJzdWIiOiIxIn0.sig", 0,
       std::string::npos, CheckOutcome::kFailed},
      {"escaped key block", SecretCheck::kPrivateKeyBlock,
       pem_begin +
           R"(\nMHcCAQEEIBkg4LVWM9nuwNSk3yBgtDUcGGbOO/Gb2kT2yMc5xFpt\n-----END EC PRIVATE KEY-----)",
       0, pem_begin.size(), CheckOutcome::kPassed},
      {"key block ending with another label", SecretCheck::kPrivateKeyBlock,
       pem_begin + R"(\nMHcCAQEEIBkg4LVWM9nuwNSk3yBgtDUcGGbOO\n-----END RSA PRIVATE KEY-----)", 0,
       pem_begin.size(), CheckOutcome::kFailed},
      {"key block of dots", SecretCheck::kPrivateKeyBlock,
       pem_begin + R"(\n...\n-----END EC PRIVATE KEY-----)", 0, pem_begin.size(),
       CheckOutcome::kPlaceholder},
      {"begin line alone", SecretCheck::kPrivateKeyBlock, pem_begin, 0, pem_begin.size(),
       CheckOutcome::kFailed},
      {"Basic credentials", SecretCheck::kBasicAuth, "YWxhZGRpbjpvcGVuc2VzYW1l", 0,
       std::string::npos, CheckOutcome::kPassed},
      {"Basic without a colon", SecretCheck::kBasicAuth, "YWxhZGRpbg==", 0, std::string::npos,
       CheckOutcome::kFailed},
      {"base64 of a certificate", SecretCheck::kBase64PrivateKey,
       "LS0tLS1CRUdJTiBDRVJUSUZJQ0FURS0tLS0t", 0, std::string::npos, CheckOutcome::kFailed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t end = c.end == std::string::npos ? c.line.size() : c.end;
    EXPECT_EQ(run_secret_check(c.check, c.line, c.begin, end), c.expected);
  }
}

TEST(SecretChecksTest, Placeholders) {
  struct Case {
    std::string value;
    bool assignment_words;
    bool expected;
  };
  const Case cases[] = {
      {"AKIAIOSFODNN7EXAMPLE", false, true},
      {"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY", false, true},
      {"AKIAXXXXXXXXXXXXXXXX", false, true},
      {"ghp_xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", false, true},
      {"sk_live_************************", false, true},
      {"xoxp-1234567890", false, true},
      {"token-000000-abc", false, true},
      {"AKIAJ7Q3ZX5WV2RT4PLM", false, false},
      {"secret_Qm5vYyU1yJ3cKpXfN8sWtHa0LrZe7D1Gb3Mk", false, false},  // a word in a real token
      {"secret_Qm5vYyU1yJ3cKpXfN8sWtHa0LrZe7D1Gb3Mk", true, true},
      {"your_api_key", true, true},
      {"<token>", true, true},
      {"${VAR}", true, true},
      {"%(var)s", true, true},
      {"{{ vault_password }}", true, true},
      {"changeme", true, true},
      {"process.env.DB_PASSWORD", true, true},
      {"Wq3!zR8#nLp5", true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(looks_like_placeholder(c.value, c.assignment_words), c.expected) << c.value;
  }
}

}  // namespace
}  // namespace tolmark::engines
