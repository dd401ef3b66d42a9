// The full demonstration's sequence: the opening banner, ten numbered steps, each printed and
// then checked, and the closing banner. The steps call their engines through DemoSteps, one
// function per step, so a test can run the real sequence against engines that misbehave and
// see the failure report that the program would print.
//
// Each step's line is written before its check, so a failing step's line is always out. The
// first failed check stops the run: no later step runs, the closing banner is not written, and
// the failure comes back to the caller; main ends the process on it as a fatal fault.
//
// Failure report, three lines for a failed count, two otherwise:
//   demonstration check failed at app/demo_steps.cc:LINE:COLUMN:
//   assertion failed: usb_verdict
// or, for a count,
//   demonstration check failed at app/demo_steps.cc:LINE:COLUMN:
//   assertion `left == right` failed
//     left: 2
//    right: 1
// The place is the check's own line in this program's source, relative to the source root.
//
// Runs on the caller's thread; DemoSteps functions are called once each, in step order.
// Tested by tests/app/demo_steps_test.cc and, as a whole program, tests/app/demo_command_test.cc.
#ifndef TOLMARK_APP_DEMO_STEPS_H_
#define TOLMARK_APP_DEMO_STEPS_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "app/cli_grammar.h"
#include "console/line_sink.h"
#include "engines/dod_shredder.h"
#include "engines/kerberos_radar.h"
#include "engines/mitm_pinning_auditor.h"
#include "engines/sql_interceptor.h"

namespace tolmark::app {

inline constexpr std::string_view kDemoBannerRule =
    "================================================================================";
inline constexpr std::string_view kDemoTitleLine =
    "      BRISVANE DPDP & ENTERPRISE DATA TOLMARK (10-IN-1 WEAPON DEMO)          ";
inline constexpr std::string_view kDemoClosingLine =
    "      ALL 10 ENTERPRISE DATA TOLMARK ENGINES OPERATIONAL                       ";

struct ClipboardOutcome {
  std::string replacement_text;  // what protect_copy returned
  bool is_active;                // the shield's is_active afterwards
};

// One function per step; each builds its engine fresh, feeds it the step's sample and returns
// the result the step prints and checks. All ten must be set.
struct DemoSteps {
  std::function<bool()> usb_mount_verdict;                     // step 1
  std::function<ClipboardOutcome()> clipboard;                 // step 2
  std::function<std::size_t()> cve_finding_count;              // step 3
  std::function<engines::SqlSafetyVerdict()> sql_verdict;      // step 4
  std::function<std::string()> merkle_root;                    // step 5, 64 hex characters
  std::function<engines::ShredReport()> shred_report;          // step 6
  std::function<engines::KerberosAnomaly()> kerberos_verdict;  // step 7
  std::function<std::size_t()> secret_finding_count;           // step 8
  std::function<std::size_t()> pii_finding_count;              // step 9
  std::function<engines::PinningStatus()> pinning_status;      // step 10
};

struct DemoCheckFailure {
  std::source_location where;  // the failed check in this program's source
  std::string message;         // "assertion failed: ..." or the count-mismatch lines
};

// Writes the banners and step lines through `out`; returns the first failed check, if any.
std::optional<DemoCheckFailure> run_demo_steps(const DemoSteps& steps, console::LineSink& out);

// The failure report as the program writes it on standard error (without the final line feed).
std::string describe_failure(const DemoCheckFailure& failure);

// Runs the steps; a failed check comes back as kDemoCheckFailed with its report as the message.
CommandStatus run_demo_with(const DemoSteps& steps, console::LineSink& out);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_DEMO_STEPS_H_
