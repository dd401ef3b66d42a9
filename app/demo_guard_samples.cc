#include <array>
#include <string>
#include <vector>

#include "app/demo_samples.h"
#include "engines/clipboard_shield.h"
#include "engines/container_cve_scanner.h"
#include "engines/immutable_siem_logger.h"
#include "engines/usb_device_guard.h"

namespace tolmark::app {

DemoSteps guard_engine_demo_steps() {
  DemoSteps steps;
  steps.usb_mount_verdict = [] {
    engines::UsbDeviceGuard guard;
    guard.approve(kDemoUsbSerial);
    return guard.is_mount_allowed(engines::UsbDevice{std::string(kDemoUsbVendorId),
                                                     std::string(kDemoUsbProductId),
                                                     std::string(kDemoUsbSerial)});
  };
  steps.clipboard = [] {
    engines::ClipboardShield shield;
    std::string replacement = shield.protect_copy(kDemoClipboardText);
    return ClipboardOutcome{std::move(replacement), shield.is_active()};
  };
  steps.cve_finding_count = [] {
    const std::array<engines::InstalledPackage, 2> inventory = {{
        {"openssl", "3.0.1"},
        {"curl", "8.0.0"},
    }};
    return engines::ContainerCveScanner().scan(inventory).size();
  };
  steps.merkle_root = [] {
    engines::ImmutableSiemLogger log;
    log.log_event(kDemoEventCategory, kDemoEventSeverity, kDemoEventDetails);
    return log.compute_merkle_root();
  };
  steps.shred_report = [] {
    std::vector<std::uint8_t> buffer(kDemoShredBytes);
    return engines::DodShredder().shred(buffer);
  };
  steps.kerberos_verdict = [] {
    return engines::KerberosRadar().inspect_ticket(engines::KerberosTicket{
        std::string(kDemoTicketId), kDemoTicketHours, /*pac_signature_valid=*/true});
  };
  steps.pinning_status = [] {
    engines::MitmPinningAuditor auditor;
    auditor.add_pin(kDemoPinnedHost, kDemoPinPlaceholder);
    return auditor.audit_certificate(kDemoPinnedHost, kDemoObservedPlaceholder);
  };
  return steps;
}

}  // namespace tolmark::app
