/*
 * Checks the demonstration's step runner in process. A passing run prints sixteen lines and calls
 * the ten steps once each, in order. A failed check stops right after the failing step's line,
 * with a report that names file, line, column and message, and run_demo_with returns that same
 * report as an error status. Steps come from the canned set, optionally with one fault injected,
 * or from the real guard engines with the text engines swapped out. The banner sizes and the
 * built-in samples are pinned by length and character set.
 */
#include "app/demo_steps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/demo_samples.h"
#include "tests/app/demo_test_steps.h"
#include "tests/support/recording_sink.h"

namespace tolmark::app {
namespace {

using tolmark::testing::RecordingSink;

const std::string kRule(80, '=');
const std::string kTitle =
    "      BRISVANE DPDP & ENTERPRISE DATA TOLMARK (10-IN-1 WEAPON DEMO)          ";
const std::string kClosing =
    "      ALL 10 ENTERPRISE DATA TOLMARK ENGINES OPERATIONAL                       ";

const std::vector<std::string> kStepLines = {
    "[1/10] USB Guard (GA3): Whitelisted secure device mount = Allowed (true)",
    "[2/10] Clipboard Shield (GA4): Encrypted in RAM (Masked: [PROTECTED_BY_KELUNDE_SHIELD]), "
    "active = true",
    "[3/10] Container CVE Scanner (GA8): Identified 2 unpatched CVEs",
    "[4/10] SQL Interceptor (GC3): Tautology injection 'OR 1=1' = Blocked",
    "[5/10] Forensic Blackbox (GD2): Court-admissible Merkle Root = 9fd7545b7f96f397",
    "[6/10] DoD Shredder (GD4): 7 passes executed, verification = true",
    "[7/10] Kerberos Radar (GD5): 30-day forged TGT = Detected (SuspiciousGoldenTicket { "
    "ticket_id: \"TGT-CORP-ADMIN\", duration_hours: 720 })",
    "[8/10] Secret Tolmark (RG5): Pre-commit scan found 1 secret leaks",
    "[9/10] DPDP PII Sniffer (RG8): Detected 2 personal data violations",
    "[10/10] MITM Pinning Auditor (RG12): Rogue root CA detected = MitmTamperDetected { domain: "
    "\"payroll.local\", observed_spki_hash: \"ROGUE_ROOT_HASH\" }",
};

// Builds the 16 expected lines of a passing run: rule, title, rule, the ten step lines, then rule,
// closing line, rule. Indexes 0 to 2 are the opening banner, so step n sits at index n + 2.
std::vector<std::string> full_run() {
  std::vector<std::string> lines = {kRule, kTitle, kRule};
  lines.insert(lines.end(), kStepLines.begin(), kStepLines.end());
  lines.insert(lines.end(), {kRule, kClosing, kRule});
  return lines;
}

TEST(DemoStepsTest, BannersKeepTheirBlanks) {
  // Each size is leading blanks plus text plus trailing blanks, 77 and 79 characters, so trimming
  // the trailing spaces from either banner makes this fail.
  EXPECT_EQ(kDemoTitleLine.size(), 6u + 61u + 10u);
  EXPECT_EQ(kDemoClosingLine.size(), 6u + 50u + 23u);
  EXPECT_EQ(kDemoBannerRule, kRule);
}

TEST(DemoStepsTest, PassingRunPrintsSixteenLinesAndCallsEachStepOnceInOrder) {
  std::vector<int> calls;
  RecordingSink out;
  EXPECT_FALSE(run_demo_steps(testing::canned_passing_steps(&calls), out).has_value());
  EXPECT_EQ(out.lines, full_run());
  // Every step is a canned one that records its number, so this list shows each step was called
  // exactly once and in order.
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

// The seven guard engines run for real on their built-in samples; only the three text engines
// are stood in for.
TEST(DemoStepsTest, RealGuardEnginesGiveTheExpectedLines) {
  // Only the three text-engine fields are swapped for canned ones. Copying the function objects
  // carries their closures over, and this canned set records nothing.
  DemoSteps steps = guard_engine_demo_steps();
  const DemoSteps canned = testing::canned_passing_steps();
  steps.sql_verdict = canned.sql_verdict;
  steps.secret_finding_count = canned.secret_finding_count;
  steps.pii_finding_count = canned.pii_finding_count;
  RecordingSink out;
  EXPECT_FALSE(run_demo_steps(steps, out).has_value());
  EXPECT_EQ(out.lines, full_run());
}

TEST(DemoStepsTest, SamplesHaveTheirFixedForms) {
  auto only = [](std::string_view text, std::string_view allowed) {
    return text.find_first_not_of(allowed) == std::string_view::npos;
  };
  constexpr std::string_view kUpper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  constexpr std::string_view kUpperUnderscore = "ABCDEFGHIJKLMNOPQRSTUVWXYZ_";
  constexpr std::string_view kHex = "0123456789abcdefABCDEF";
  // The samples are pinned by length and character set rather than spelled out; the serial is 15
  // characters of capitals with exactly one underscore.
  EXPECT_EQ(kDemoUsbSerial.size(), 15u);
  EXPECT_TRUE(only(kDemoUsbSerial, kUpperUnderscore));
  EXPECT_EQ(std::count(kDemoUsbSerial.begin(), kDemoUsbSerial.end(), '_'), 1);
  EXPECT_EQ(kDemoUsbSerial.find_first_not_of(kUpper), kDemoUsbSerial.find('_'));
  EXPECT_EQ(kDemoUsbVendorId.size(), 4u);
  EXPECT_TRUE(only(kDemoUsbVendorId, kHex));
  EXPECT_EQ(kDemoUsbProductId.size(), 4u);
  EXPECT_TRUE(only(kDemoUsbProductId, kHex));
  EXPECT_TRUE(kDemoClipboardText.starts_with("TEMP"));
  EXPECT_EQ(kDemoSqlQuery.size(), 54u);
  EXPECT_EQ(kDemoSecretCode.size(), 38u);
  EXPECT_EQ(kDemoPiiText.size(), 45u);
  EXPECT_EQ(kDemoPinnedHost.size(), 13u);
  EXPECT_EQ(kDemoPinPlaceholder.size(), 18u);
  EXPECT_TRUE(only(kDemoPinPlaceholder, kUpperUnderscore));
  EXPECT_EQ(kDemoObservedPlaceholder.size(), 15u);
  EXPECT_TRUE(only(kDemoObservedPlaceholder, kUpperUnderscore));
  EXPECT_NE(kDemoPinPlaceholder, kDemoObservedPlaceholder);
}

// A failed check stops the run right after the failing step's line: no later step runs, no
// closing banner, and the report names the check.
TEST(DemoStepsTest, FailedCheckStopsAfterItsLine) {
  struct Case {
    const char* fault;
    int failing_step;
    std::string failing_line;  // what the failing step printed
    std::string message;
  };
  const Case cases[] = {
      {"usb-refused", 1,
       "[1/10] USB Guard (GA3): Whitelisted secure device mount = Allowed (false)",
       "assertion failed: usb_verdict"},
      {"sql-permitted", 4, kStepLines[3],
       "assertion failed: verdict is SqlSafetyVerdict::BlockedInjection"},
      {"shred-unverified", 6, "[6/10] DoD Shredder (GD4): 7 passes executed, verification = false",
       "assertion failed: shred_rep.verification_passed"},
      {"kerberos-clean", 7, "[7/10] Kerberos Radar (GD5): 30-day forged TGT = Detected (Clean)",
       "assertion failed: k_res is KerberosAnomaly::SuspiciousGoldenTicket"},
      {"kerberos-forged", 7,
       "[7/10] Kerberos Radar (GD5): 30-day forged TGT = Detected (ForgedPACSignature { "
       "ticket_id: \"TGT-CORP-ADMIN\" })",
       "assertion failed: k_res is KerberosAnomaly::SuspiciousGoldenTicket"},
      {"secrets-two", 8, "[8/10] Secret Tolmark (RG5): Pre-commit scan found 2 secret leaks",
       "assertion `left == right` failed\n  left: 2\n right: 1"},
      {"pii-none", 9, "[9/10] DPDP PII Sniffer (RG8): Detected 0 personal data violations",
       "assertion `left == right` failed\n  left: 0\n right: 2"},
      {"pinning-valid", 10,
       "[10/10] MITM Pinning Auditor (RG12): Rogue root CA detected = ValidPinnedCertificate",
       "assertion failed: mitm_status is PinningStatus::MitmTamperDetected"},
  };
  std::vector<unsigned> check_lines;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    std::vector<int> calls;
    DemoSteps steps = testing::canned_passing_steps(&calls);
    ASSERT_TRUE(testing::inject_fault(c.fault, steps));
    RecordingSink out;
    const std::optional<DemoCheckFailure> failure = run_demo_steps(steps, out);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, c.message);
    EXPECT_STREQ(failure->where.file_name(), "app/demo_steps.cc");
    check_lines.push_back(failure->where.line());

    std::vector<std::string> expected = {kRule, kTitle, kRule};
    expected.insert(expected.end(), kStepLines.begin(), kStepLines.begin() + c.failing_step - 1);
    expected.push_back(c.failing_line);
    EXPECT_EQ(out.lines, expected);
    // Only the steps before the failing one were called (the failing step is a stand-in
    // without a note, so it does not appear either).
    std::vector<int> earlier;
    // For secrets-two, which fails at step 8, the expected calls are 1 to 7.
    for (int step = 1; step < c.failing_step; ++step) earlier.push_back(step);
    EXPECT_EQ(calls, earlier);

    // The report is the fixed prefix, then the file, line and column joined by colons and ended by
    // a colon, then a newline and the check's message.
    EXPECT_EQ(
        describe_failure(*failure),
        "demonstration check failed at app/demo_steps.cc:" + std::to_string(failure->where.line()) +
            ":" + std::to_string(failure->where.column()) + ":\n" + c.message);

    // The handler's path: the same failure comes back as a status for main to end the run on.
    RecordingSink handler_out;
    // A fresh sink keeps the handler's output apart from the first run's, since the steps are run
    // again from the start.
    const CommandStatus status = run_demo_with(steps, handler_out);
    ASSERT_FALSE(status.ok());
    EXPECT_EQ(status.code(), CommandErrorCode::kDemoCheckFailed);
    // The error carries exactly the describe_failure text, which is what the fault program hands
    // to the fatal-fault routine.
    EXPECT_EQ(status.error().message, describe_failure(*failure));
  }
  // Each check reports its own place: the two Kerberos faults share one check, the rest differ.
  std::vector<unsigned> distinct = check_lines;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // Eight cases give eight lines, and the two Kerberos cases add one duplicate, so seven distinct
  // places are expected.
  EXPECT_EQ(distinct.size(), check_lines.size() - 1);
}

// Steps 2, 3 and 5 are printed but not checked: odd results do not stop the run.
TEST(DemoStepsTest, UncheckedStepsNeverStopTheRun) {
  DemoSteps steps = testing::canned_passing_steps();
  // Empty masked text, an inactive clipboard, zero CVEs and a three-character root are printed as
  // they are, and the run still returns no failure.
  steps.clipboard = [] { return ClipboardOutcome{"", false}; };
  steps.cve_finding_count = [] { return std::size_t{0}; };
  steps.merkle_root = [] { return std::string("abc"); };
  RecordingSink out;
  EXPECT_FALSE(run_demo_steps(steps, out).has_value());
  std::vector<std::string> expected = full_run();
  // Indexes are the step number plus two: step 2 is at 4, step 3 at 5, step 5 at 7. The short root
  // appears whole, whereas the canned 64-character root is cut to its first 16 characters.
  expected[4] = "[2/10] Clipboard Shield (GA4): Encrypted in RAM (Masked: ), active = false";
  expected[5] = "[3/10] Container CVE Scanner (GA8): Identified 0 unpatched CVEs";
  expected[7] = "[5/10] Forensic Blackbox (GD2): Court-admissible Merkle Root = abc";
  EXPECT_EQ(out.lines, expected);
}

}  // namespace
}  // namespace tolmark::app
