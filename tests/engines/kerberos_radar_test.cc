#include "engines/kerberos_radar.h"

#include <gtest/gtest.h>

#include <string>

namespace tolmark::engines {
namespace {

using Golden = KerberosAnomaly::SuspiciousGoldenTicket;
using Forged = KerberosAnomaly::ForgedPACSignature;
using Clean = KerberosAnomaly::Clean;

TEST(KerberosRadarTest, Verdicts) {
  struct Case {
    const char* name;
    KerberosTicket ticket;
    KerberosAnomaly verdict;
  };
  const Case cases[] = {
      {"demonstration ticket", {"TGT-CORP-ADMIN", 720, true}, {Golden{"TGT-CORP-ADMIN", 720}}},
      {"ten hours is the default maximum", {"TGT-USER", 10, true}, {Clean{}}},
      {"just over the limit", {"TGT-USER", 11, true}, {Golden{"TGT-USER", 11}}},
      {"short ticket", {"TGT-USER", 1, true}, {Clean{}}},
      {"zero lifetime", {"TGT-USER", 0, true}, {Clean{}}},
      {"largest lifetime kept whole",
       {"TGT-MAX", 18446744073709551615u, true},
       {Golden{"TGT-MAX", 18446744073709551615u}}},
      {"failed PAC signature", {"TGT-USER", 8, false}, {Forged{"TGT-USER"}}},
      // Both marks: the failed signature is proof and wins over the lifetime.
      {"both marks", {"TGT-CORP-ADMIN", 720, false}, {Forged{"TGT-CORP-ADMIN"}}},
  };
  const KerberosRadar radar;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(radar.inspect_ticket(c.ticket), c.verdict);
  }
}

TEST(KerberosRadarTest, UnstatedPacValidationFailsClosed) {
  KerberosTicket ticket;
  ticket.ticket_id = "TGT-USER";
  ticket.duration_hours = 8;
  EXPECT_EQ(KerberosRadar().inspect_ticket(ticket), (KerberosAnomaly{Forged{"TGT-USER"}}));
}

TEST(KerberosRadarTest, DebugRendering) {
  struct Case {
    const char* name;
    KerberosAnomaly verdict;
    std::string rendering;
  };
  const Case cases[] = {
      {"clean", {Clean{}}, "Clean"},
      {"golden",
       {Golden{"TGT-CORP-ADMIN", 720}},
       "SuspiciousGoldenTicket { ticket_id: \"TGT-CORP-ADMIN\", duration_hours: 720 }"},
      {"forged",
       {Forged{"TGT-CORP-ADMIN"}},
       "ForgedPACSignature { ticket_id: \"TGT-CORP-ADMIN\" }"},
      {"quote and backslash in id",
       {Golden{"a\"b\\c", 11}},
       "SuspiciousGoldenTicket { ticket_id: \"a\\\"b\\\\c\", duration_hours: 11 }"},
      {"controls in id",
       {Forged{std::string("x\n\r\t\0y", 6)}},
       "ForgedPACSignature { ticket_id: \"x\\n\\r\\t\\0y\" }"},
      {"empty id", {Forged{""}}, "ForgedPACSignature { ticket_id: \"\" }"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_debug_string(c.verdict), c.rendering);
  }
}

}  // namespace
}  // namespace tolmark::engines
