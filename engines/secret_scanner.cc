// The secret leak scanner. The code is cut into lines (for_each_line, views only) and every
// rule searches every line on its own, so a line's ends are text ends for \b and a token can
// never straddle two lines. Only the leftmost match of a rule per line is reported, and the
// findings come out ordered by line, then by rule, whatever the positions within a line.
//
// The vendor prefixes in the table are the published ones (AWS access key IDs "AKIA", OpenAI
// secret keys "sk-", GitHub personal access tokens "ghp_", Slack tokens "xox" plus a type
// letter, Stripe live secret keys "sk_live_") and the private-key rule is the RFC 7468 begin
// line for the RSA, OPENSSH and EC labels. All rules are case-sensitive.
//
// Thread-safety: immutable after construction; scan may run on any number of threads at once.
// Tested by tests/engines/secret_scanner_test.cc.
#include "engines/secret_scanner.h"

#include "base/utf8.h"

namespace tolmark::engines {
namespace {

constexpr RuleSource kSecretRules[] = {
    {"AWS Access Key ID", R"(\bAKIA[0-9A-Z]{16}\b)"},
    {"OpenAI API Key", R"(\bsk-[a-zA-Z0-9]{32,}\b)"},
    {"GitHub Personal Access Token", R"(\bghp_[a-zA-Z0-9]{36}\b)"},
    {"Slack API Token", R"(\bxox[baprs]-[0-9a-zA-Z]{10,}\b)"},
    {"RSA / OpenSSH Private Key Header", R"(-----BEGIN (RSA|OPENSSH|EC) PRIVATE KEY-----)"},
    {"Stripe Secret Key", R"(\bsk_live_[0-9a-zA-Z]{24,}\b)"},
};

constexpr std::size_t kShownCharacters = 4;

}  // namespace

std::string redact_secret(std::string_view matched_text) {
  std::size_t end = 0;
  for (std::size_t shown = 0; shown < kShownCharacters && end < matched_text.size(); ++shown) {
    ++end;  // the lead byte (or a stray byte, counted as one character)
    while (end < matched_text.size() && base::is_utf8_continuation(matched_text[end])) ++end;
  }
  std::string redacted(matched_text.substr(0, end));
  redacted.append("****");
  return redacted;
}

SecretScanner::SecretScanner() : rules_(compile_rules(kSecretRules)) {}

std::vector<SecretFinding> SecretScanner::scan(std::string_view code) const {
  std::vector<SecretFinding> findings;
  std::uint64_t line_number = 0;
  for_each_line(code, [&](std::string_view line) {
    ++line_number;
    for (const PatternRule& rule : rules_) {
      if (const auto match = rule.pattern.find(line)) {
        findings.push_back(SecretFinding{
            rule.name, std::string(line.substr(match->begin, match->size())), line_number});
      }
    }
  });
  return findings;
}

}  // namespace tolmark::engines
