#include "engines/mitm_pinning_auditor.h"

#include <gtest/gtest.h>

#include <string>

namespace tolmark::engines {
namespace {

using Tamper = PinningStatus::MitmTamperDetected;
using Valid = PinningStatus::ValidPinnedCertificate;

constexpr const char* kPin = "D1A5E88F2EBBF27DE602C0E9AFEC84D991B04B293D00DE27F11D22AA79487B87";

TEST(MitmPinningAuditorTest, BuiltInGatewayPin) {
  const std::string_view host = built_in_gateway_host();
  const std::string_view pin = built_in_gateway_spki_pin();
  EXPECT_EQ(host.size(), 35u);
  ASSERT_EQ(pin.size(), 64u);
  EXPECT_EQ(pin.find_first_not_of("0123456789ABCDEF"), std::string_view::npos);

  const MitmPinningAuditor auditor;
  EXPECT_EQ(auditor.audit_certificate(host, pin), (PinningStatus{Valid{}}));
  std::string lower(pin);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(auditor.audit_certificate(host, lower), (PinningStatus{Valid{}}));
  EXPECT_EQ(auditor.audit_certificate(host, "00"),
            (PinningStatus{Tamper{std::string(host), "00"}}));
}

TEST(MitmPinningAuditorTest, Audits) {
  struct Case {
    const char* name;
    std::string domain;
    std::string observed;
    PinningStatus status;
  };
  const Case cases[] = {
      {"demonstration mismatch",
       "payroll.local",
       "ROGUE_ROOT_HASH",
       {Tamper{"payroll.local", "ROGUE_ROOT_HASH"}}},
      {"exact pin", "payroll.local", "EXPECTED_SPKI_HASH", {Valid{}}},
      {"pin case ignored", "payroll.local", "expected_spki_hash", {Valid{}}},
      {"hex pin in lower case", "hex.example", "abcdef0123", {Valid{}}},
      {"mismatch reported upper-cased",
       "hex.example",
       "abcdef0124",
       {Tamper{"hex.example", "ABCDEF0124"}}},
      {"full Unicode upper-casing of the observed hash",
       "sharp.example",
       "stra\xC3\x9F"
       "e",
       {Valid{}}},
      {"empty observed hash on a pinned host", "payroll.local", "", {Tamper{"payroll.local", ""}}},
      {"unpinned host passes", "other.local", "anything", {Valid{}}},
      {"host case matters", "PAYROLL.local", "ROGUE_ROOT_HASH", {Valid{}}},
      {"trailing dot is another host", "payroll.local.", "ROGUE_ROOT_HASH", {Valid{}}},
      {"prefix of a pinned host", "payroll", "ROGUE_ROOT_HASH", {Valid{}}},
  };
  MitmPinningAuditor auditor;
  auditor.add_pin("payroll.local", "EXPECTED_SPKI_HASH");
  auditor.add_pin("hex.example", "ABCDEF0123");
  auditor.add_pin("sharp.example", "STRASSE");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(auditor.audit_certificate(c.domain, c.observed), c.status);
  }
}

TEST(MitmPinningAuditorTest, AddedPinsAreUpperCasedAndReplaced) {
  MitmPinningAuditor auditor;
  auditor.add_pin("api.example", "abc\xC3\x9F");  // stored as "ABCSS"
  EXPECT_EQ(auditor.audit_certificate("api.example", "ABCSS"), (PinningStatus{Valid{}}));
  auditor.add_pin("api.example", "def");
  EXPECT_EQ(auditor.audit_certificate("api.example", "DEF"), (PinningStatus{Valid{}}));
  EXPECT_EQ(auditor.audit_certificate("api.example", "ABCSS"),
            (PinningStatus{Tamper{"api.example", "ABCSS"}}));
  // Re-pinning the built-in gateway replaces its pin too.
  auditor.add_pin(built_in_gateway_host(), kPin);
  EXPECT_EQ(auditor.audit_certificate(built_in_gateway_host(), kPin), (PinningStatus{Valid{}}));
}

TEST(MitmPinningAuditorTest, DebugRendering) {
  struct Case {
    const char* name;
    PinningStatus status;
    std::string rendering;
  };
  const Case cases[] = {
      {"valid", {Valid{}}, "ValidPinnedCertificate"},
      {"demonstration",
       {Tamper{"payroll.local", "ROGUE_ROOT_HASH"}},
       "MitmTamperDetected { domain: \"payroll.local\", observed_spki_hash: \"ROGUE_ROOT_HASH\" }"},
      {"escapes",
       {Tamper{"a\"b\\c", std::string("\n\r\t\0", 4)}},
       "MitmTamperDetected { domain: \"a\\\"b\\\\c\", observed_spki_hash: \"\\n\\r\\t\\0\" }"},
      {"empty texts",
       {Tamper{"", ""}},
       "MitmTamperDetected { domain: \"\", observed_spki_hash: \"\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_debug_string(c.status), c.rendering);
  }
}

}  // namespace
}  // namespace tolmark::engines
