#include "engines/mitm_pinning_auditor.h"

#include "engines/debug_quote.h"
#include "engines/unicode_upper_case.h"

#ifndef TOLMARK_GATEWAY_HOST
#error "TOLMARK_GATEWAY_HOST must come from the build (engines/guard_engines.cmake)"
#endif
#ifndef TOLMARK_GATEWAY_SPKI_PIN
#error "TOLMARK_GATEWAY_SPKI_PIN must come from the build (engines/guard_engines.cmake)"
#endif

namespace tolmark::engines {

std::string_view built_in_gateway_host() { return TOLMARK_GATEWAY_HOST; }
std::string_view built_in_gateway_spki_pin() { return TOLMARK_GATEWAY_SPKI_PIN; }

MitmPinningAuditor::MitmPinningAuditor() {
  pins_.emplace(built_in_gateway_host(), built_in_gateway_spki_pin());
}

void MitmPinningAuditor::add_pin(std::string_view domain, std::string_view pin) {
  pins_.insert_or_assign(std::string(domain), to_unicode_upper(pin));
}

PinningStatus MitmPinningAuditor::audit_certificate(std::string_view domain,
                                                    std::string_view observed_spki_hash) const {
  std::string observed = to_unicode_upper(observed_spki_hash);
  const auto pin = pins_.find(domain);
  if (pin == pins_.end() || pin->second == observed) {
    return {PinningStatus::ValidPinnedCertificate{}};
  }
  return {PinningStatus::MitmTamperDetected{std::string(domain), std::move(observed)}};
}

std::string to_debug_string(const PinningStatus& status) {
  if (const auto* tamper = std::get_if<PinningStatus::MitmTamperDetected>(&status.value)) {
    std::string out = "MitmTamperDetected { domain: ";
    append_debug_quoted(tamper->domain, out);
    out += ", observed_spki_hash: ";
    append_debug_quoted(tamper->observed_spki_hash, out);
    out += " }";
    return out;
  }
  return "ValidPinnedCertificate";
}

}  // namespace tolmark::engines
