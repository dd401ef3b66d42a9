// The Kerberos ticket radar: classifies one ticket-granting ticket as clean or as showing the
// marks of a forged ticket. A pure classifier with no state.
//
// Decisions:
//  - A lifetime above kMaxTicketLifetimeHours (10 hours, Active Directory's default maximum
//    user-ticket lifetime) is the golden-ticket pattern: SuspiciousGoldenTicket carrying the
//    ticket's own id and its full lifetime. Exactly 10 hours is still clean.
//  - The description says whether the ticket's PAC (Privilege Attribute Certificate) signature
//    validated (`pac_signature_valid`); a failed validation gives ForgedPACSignature. It wins
//    when a ticket shows both marks: a failed signature is proof of forgery, a long lifetime
//    only suspicion. A description that does not say so defaults to not validated, so a
//    forgotten check fails closed.
//
// Debug rendering: "Clean"; SuspiciousGoldenTicket { ticket_id: "<id>", duration_hours: <n> };
// ForgedPACSignature { ticket_id: "<id>" }; texts quoted by engines/debug_quote.h.
//
// Thread-safe: no state. Tested by tests/engines/kerberos_radar_test.cc.
#ifndef TOLMARK_ENGINES_KERBEROS_RADAR_H_
#define TOLMARK_ENGINES_KERBEROS_RADAR_H_

#include <cstdint>
#include <string>
#include <variant>

namespace tolmark::engines {

inline constexpr std::uint64_t kMaxTicketLifetimeHours = 10;

struct KerberosTicket {
  std::string ticket_id;             // the ticket's identifier
  std::uint64_t duration_hours = 0;  // whole hours from issue to expiry
  bool pac_signature_valid = false;  // the KDC's PAC signature was checked and validated
};

struct KerberosAnomaly {
  struct Clean {
    bool operator==(const Clean&) const = default;
  };
  struct SuspiciousGoldenTicket {
    std::string ticket_id;         // the inspected ticket's id
    std::uint64_t duration_hours;  // its full lifetime, not the excess over the limit
    bool operator==(const SuspiciousGoldenTicket&) const = default;
  };
  struct ForgedPACSignature {
    std::string ticket_id;  // the inspected ticket's id
    bool operator==(const ForgedPACSignature&) const = default;
  };
  std::variant<Clean, SuspiciousGoldenTicket, ForgedPACSignature> value;

  bool is_golden_ticket() const { return std::holds_alternative<SuspiciousGoldenTicket>(value); }
  bool operator==(const KerberosAnomaly&) const = default;
};

std::string to_debug_string(const KerberosAnomaly& anomaly);

class KerberosRadar {
 public:
  KerberosRadar() = default;
  KerberosAnomaly inspect_ticket(const KerberosTicket& ticket) const;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_KERBEROS_RADAR_H_
