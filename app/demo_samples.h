// The full demonstration's built-in samples and the step functions that feed them to freshly
// built engines. The seven guard-engine steps and the three text-engine steps live in separate
// files (demo_guard_samples.cc, demo_text_samples.cc), so tests can run the real guard engines
// through the demonstration while standing in for the text engines.
//
// The device, the rest of the clipboard text, the sample key, the pinned host and the two pin
// placeholders are our own choice within the forms the demonstration fixes; the other samples
// are fixed because the printed lines depend on them. Tested by tests/app/demo_steps_test.cc.
#ifndef TOLMARK_APP_DEMO_SAMPLES_H_
#define TOLMARK_APP_DEMO_SAMPLES_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/demo_steps.h"

namespace tolmark::app {

// Step 1: a 15-character identifier of upper-case letters and one underscore, on a device with
// four-hexadecimal-digit vendor and product ids.
inline constexpr std::string_view kDemoUsbSerial = "KINGSTON_SECURE";
inline constexpr std::string_view kDemoUsbVendorId = "0951";
inline constexpr std::string_view kDemoUsbProductId = "1666";
// Step 2: sensitive text beginning with TEMP; only those four letters are kept.
inline constexpr std::string_view kDemoClipboardText = "TEMP_DB_CREDENTIAL=sample-only-value";
// Step 5.
inline constexpr std::string_view kDemoEventCategory = "FILE_EXPORT_BLOCKED";
inline constexpr std::string_view kDemoEventSeverity = "Critical";
inline constexpr std::string_view kDemoEventDetails = "Exfiltration blocked for user_dalvek";
// Step 6.
inline constexpr std::size_t kDemoShredBytes = 512;
// Step 7: a 30-day ticket whose PAC signature validated, so the lifetime verdict applies.
inline constexpr std::string_view kDemoTicketId = "TGT-CORP-ADMIN";
inline constexpr std::uint64_t kDemoTicketHours = 720;
// Steps 4, 8 and 9.
inline constexpr std::string_view kDemoSqlQuery =
    "SELECT * FROM employees WHERE dept = 'Finance' OR 1=1;";
// AWS's documented example access key id (not a live credential).
inline constexpr std::string_view kDemoSecretCode = "export AWS_KEY=\"AKIAIOSFODNN7EXAMPLE\";";
inline constexpr std::string_view kDemoPiiText = "User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F";
// Step 10: a 13-character internal host, an 18-character pin placeholder and a different
// 15-character observed placeholder, upper-case letters and underscores only.
inline constexpr std::string_view kDemoPinnedHost = "payroll.local";
inline constexpr std::string_view kDemoPinPlaceholder = "EXPECTED_SPKI_HASH";
inline constexpr std::string_view kDemoObservedPlaceholder = "ROGUE_ROOT_HASH";

// Steps 1, 2, 3, 5, 6, 7 and 10 on the real guard engines; the others are left unset.
DemoSteps guard_engine_demo_steps();
// Sets steps 4, 8 and 9 on the real text engines.
void add_text_engine_demo_steps(DemoSteps& steps);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_DEMO_SAMPLES_H_
