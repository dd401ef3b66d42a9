#include "engines/kerberos_radar.h"

#include "engines/debug_quote.h"

namespace tolmark::engines {

KerberosAnomaly KerberosRadar::inspect_ticket(const KerberosTicket& ticket) const {
  if (!ticket.pac_signature_valid) {
    return {KerberosAnomaly::ForgedPACSignature{ticket.ticket_id}};
  }
  if (ticket.duration_hours > kMaxTicketLifetimeHours) {
    return {KerberosAnomaly::SuspiciousGoldenTicket{ticket.ticket_id, ticket.duration_hours}};
  }
  return {KerberosAnomaly::Clean{}};
}

std::string to_debug_string(const KerberosAnomaly& anomaly) {
  struct Renderer {
    std::string operator()(const KerberosAnomaly::Clean&) const { return "Clean"; }
    std::string operator()(const KerberosAnomaly::SuspiciousGoldenTicket& v) const {
      std::string out = "SuspiciousGoldenTicket { ticket_id: ";
      append_debug_quoted(v.ticket_id, out);
      out += ", duration_hours: ";
      out += std::to_string(v.duration_hours);
      out += " }";
      return out;
    }
    std::string operator()(const KerberosAnomaly::ForgedPACSignature& v) const {
      std::string out = "ForgedPACSignature { ticket_id: ";
      append_debug_quoted(v.ticket_id, out);
      out += " }";
      return out;
    }
  };
  return std::visit(Renderer{}, anomaly.value);
}

}  // namespace tolmark::engines
