// Each field enters the HMAC as its decimal length, a colon and its bytes, after a label that
// names the purpose and its version. No two different (rule set, rule, value) triples give the
// same message, and a key used elsewhere (the redaction tokens) never yields a fingerprint.
#include "scan/fingerprint.h"

#include "base/crypto/hmac_sha256.h"
#include "base/hex.h"

namespace tolmark::scan {
namespace {

constexpr std::string_view kFingerprintLabel = "tolmark-scan fingerprint v1";
constexpr std::string_view kKeyCheckLabel = "tolmark-scan fingerprint key check v1";

bool is_identifier_rule_set(std::string_view rule_set) {
  return rule_set == "pii" || rule_set == "identifiers";
}

void append_field(std::string& message, std::string_view field) {
  message += std::to_string(field.size());
  message += ':';
  message += field;
}

std::string shown(const base::HmacSha256Digest& digest) {
  return base::hex_encode(std::span(digest).first<kFingerprintHexDigits / 2>());
}

}  // namespace

std::string normalise_value(std::string_view rule_set, std::string_view value) {
  if (!is_identifier_rule_set(rule_set)) return std::string(value);
  std::string normal;
  normal.reserve(value.size());
  for (char c : value) {
    if (c == ' ' || c == '\t' || c == '-') continue;
    normal.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return normal;
}

std::string Fingerprinter::fingerprint(std::string_view rule_set, std::string_view rule,
                                       std::string_view value) const {
  std::string message(kFingerprintLabel);
  append_field(message, rule_set);
  append_field(message, rule);
  append_field(message, normalise_value(rule_set, value));
  return shown(base::hmac_sha256(key_.bytes(), message));
}

std::string Fingerprinter::key_check() const {
  return shown(base::hmac_sha256(key_.bytes(), kKeyCheckLabel));
}

}  // namespace tolmark::scan
