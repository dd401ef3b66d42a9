// The certificate pinning auditor: detects a man-in-the-middle (a rogue root CA, say) by
// comparing the SPKI hash observed on a TLS connection with the hash pinned for that host.
// A mismatch on a pinned host is MitmTamperDetected; a match, or a host without a pin, is
// ValidPinnedCertificate. It computes no hashes: callers hand it the observed hash as text.
//
// Host names are keys exactly as passed (no case folding, trimming or trailing-dot handling),
// so a host differing only in letter case is unpinned. Pins added with `add_pin` and observed
// hashes are upper-cased by the full Unicode mapping (engines/unicode_upper_case.h), so
// hexadecimal case never matters; the built-in pin is stored exactly as configured.
//
// The built-in pin is the product's online-service gateway (a 35-character host) and the SPKI
// hash of its key (64 upper-case hexadecimal characters). Both are deployment settings, chosen
// at build time (CMake cache variables TOLMARK_GATEWAY_HOST and TOLMARK_GATEWAY_SPKI_PIN, which
// the build checks for those forms).
//
// Debug rendering: "ValidPinnedCertificate", or
// MitmTamperDetected { domain: "<host>", observed_spki_hash: "<HASH>" } with texts quoted by
// engines/debug_quote.h.
//
// Single owner: `add_pin` needs exclusive access, `audit_certificate` only read access.
// Tested by tests/engines/mitm_pinning_auditor_test.cc.
#ifndef TOLMARK_ENGINES_MITM_PINNING_AUDITOR_H_
#define TOLMARK_ENGINES_MITM_PINNING_AUDITOR_H_

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace tolmark::engines {

// The build's built-in pin.
std::string_view built_in_gateway_host();
std::string_view built_in_gateway_spki_pin();

struct PinningStatus {
  struct ValidPinnedCertificate {
    bool operator==(const ValidPinnedCertificate&) const = default;
  };
  struct MitmTamperDetected {
    std::string domain;              // the audited host name
    std::string observed_spki_hash;  // the observed hash, upper-cased
    bool operator==(const MitmTamperDetected&) const = default;
  };
  std::variant<ValidPinnedCertificate, MitmTamperDetected> value;

  bool is_tampered() const { return std::holds_alternative<MitmTamperDetected>(value); }
  bool operator==(const PinningStatus&) const = default;
};

std::string to_debug_string(const PinningStatus& status);

class MitmPinningAuditor {
 public:
  MitmPinningAuditor();  // holds the built-in pin

  // Pins `domain` (copied as is) to `pin` upper-cased, replacing any earlier pin for it.
  void add_pin(std::string_view domain, std::string_view pin);

  PinningStatus audit_certificate(std::string_view domain,
                                  std::string_view observed_spki_hash) const;

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  // Host name -> pin. Iteration order is never used.
  std::unordered_map<std::string, std::string, TextHash, std::equal_to<>> pins_;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_MITM_PINNING_AUDITOR_H_
