// Fingerprints: pinned values (a changed encoding would make every stored baseline useless),
// the identifier normalisation, and that every input and the key change the fingerprint.
#include "scan/fingerprint.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tolmark::scan {
namespace {

const std::string kKey = "0123456789abcdef0123456789abcdef";
const std::string kOtherKey = "fedcba9876543210fedcba9876543210";

Fingerprinter make(const std::string& key) { return Fingerprinter(base::Key(key)); }

TEST(FingerprintTest, PinnedValues) {
  // Worked out with Python's hmac module over "tolmark-scan fingerprint v1" followed by each
  // field as LENGTH:BYTES, first 16 bytes in hex.
  const Fingerprinter fingerprinter = make(kKey);
  EXPECT_EQ(
      fingerprinter.fingerprint("secrets", "Stripe Secret Key", "sk_live_PLANTEDFORTESTS00000000"),
      "a57380121ad236de0fdeed6e89399c11");
  EXPECT_EQ(fingerprinter.fingerprint("pii", "Indian Aadhaar UIDAI Number", "2345 6789 0123"),
            "862f85c79d75b6a80cdff7e7d8255e77");
  EXPECT_EQ(fingerprinter.key_check(), "7088c9c7900c49f2dd550154731af917");
  EXPECT_NE(make(kOtherKey).key_check(), fingerprinter.key_check());
}

TEST(FingerprintTest, NormalisesIdentifiersOnly) {
  struct Case {
    std::string_view rule_set;
    std::string_view value;
    std::string_view normal;
  } cases[] = {
      {"pii", "2345 6789 0123", "234567890123"},
      {"pii", "2345-6789-0123", "234567890123"},
      {"pii", "2345\t6789\t0123", "234567890123"},
      {"pii", "abcpe1234f", "ABCPE1234F"},
      {"pii", "a.b@example.com", "A.B@EXAMPLE.COM"},  // dots are no separators
      {"identifiers", "abcpe-1234-f", "ABCPE1234F"},
      {"secrets", "sk_live_Ab-C d", "sk_live_Ab-C d"},  // secrets are taken byte for byte
      {"acme", "Ab-c", "Ab-c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.rule_set) + " " + std::string(c.value));
    EXPECT_EQ(normalise_value(c.rule_set, c.value), c.normal);
  }
}

TEST(FingerprintTest, EveryFieldAndTheKeyMatter) {
  const Fingerprinter a = make(kKey);
  const Fingerprinter b = make(kOtherKey);
  const std::string fingerprints[] = {
      a.fingerprint("secrets", "Stripe Secret Key", "sk_live_1"),
      a.fingerprint("secrets", "Stripe Secret Key", "sk_live_2"),
      a.fingerprint("secrets", "Stripe Secret Key", "SK_LIVE_1"),
      a.fingerprint("secrets", "Other Rule", "sk_live_1"),
      a.fingerprint("acme", "Stripe Secret Key", "sk_live_1"),
      b.fingerprint("secrets", "Stripe Secret Key", "sk_live_1"),
      // Field boundaries are part of the message: moving bytes between fields changes it.
      a.fingerprint("ab", "c", "d"),
      a.fingerprint("a", "bc", "d"),
      a.fingerprint("a", "b", "cd"),
  };
  EXPECT_EQ(std::set<std::string>(std::begin(fingerprints), std::end(fingerprints)).size(),
            std::size(fingerprints));
  for (const std::string& fingerprint : fingerprints) {
    EXPECT_EQ(fingerprint.size(), kFingerprintHexDigits);
    EXPECT_EQ(fingerprint.find_first_not_of("0123456789abcdef"), std::string::npos);
  }
  EXPECT_EQ(a.fingerprint("pii", "PAN", "abcpe1234f"), a.fingerprint("pii", "PAN", "ABCPE1234F"));
}

}  // namespace
}  // namespace tolmark::scan
