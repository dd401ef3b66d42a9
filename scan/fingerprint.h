// Finding fingerprints: a name for "this value found by this rule" that survives edits. A
// fingerprint is HMAC-SHA256, under the project's fingerprint key, of the rule set, the rule
// name and the normalised value; the first 16 bytes are shown as 32 lower-case hex digits.
// The position (path, line, column) is not part of it, so moving a line or a file keeps the
// fingerprint, and any other value gives another one.
//
// Without the key nobody can test a guess against a fingerprint: an unkeyed hash of a 12-digit
// Aadhaar number is reversed by hashing all 10^12 candidates, a keyed one is not. The key check
// value (the HMAC of a fixed label) tells whether two fingerprints were made under the same key
// without revealing anything about the key.
//
// Normalisation makes one identifier written two ways the same finding: for identifier rule
// sets ("pii", "identifiers") spaces, tabs and hyphens are removed and ASCII letters are
// upper-cased ("2345 6789 0123" and "2345-6789-0123" are one Aadhaar number). Secrets and
// every other rule set are case-sensitive, so their values are taken byte for byte.
//
// Thread-safety: a Fingerprinter is immutable once built and may be shared by any number of
// threads. Tested by tests/scan/fingerprint_test.cc.
#ifndef TOLMARK_SCAN_FINGERPRINT_H_
#define TOLMARK_SCAN_FINGERPRINT_H_

#include <cstddef>
#include <string>
#include <string_view>

#include "base/crypto/key_file.h"

namespace tolmark::scan {

inline constexpr std::size_t kFingerprintHexDigits = 32;

// The value as it enters the fingerprint of a finding of `rule_set`.
std::string normalise_value(std::string_view rule_set, std::string_view value);

class Fingerprinter {
 public:
  explicit Fingerprinter(base::Key key) : key_(std::move(key)) {}

  std::string fingerprint(std::string_view rule_set, std::string_view rule,
                          std::string_view value) const;
  // 32 hex digits that differ between keys; stored in baselines.
  std::string key_check() const;

 private:
  base::Key key_;
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_FINGERPRINT_H_
