// The `demo`, bare and `shred-demo` commands end to end: in process through a recording sink,
// and as the built program, comparing whole standard output, standard error and exit status.
// A failed check is shown through a small program that runs the demonstration with one step
// made to misbehave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/commands.h"
#include "app/demo_steps.h"
#include "tests/app/demo_test_steps.h"
#include "tests/support/recording_sink.h"
#include "tests/support/run_program.h"

namespace tolmark::app {
namespace {

using tolmark::testing::ProgramResult;
using tolmark::testing::ProgramRun;
using tolmark::testing::RecordingSink;
using tolmark::testing::run_program;
using tolmark::testing::tolmark_binary;

// The demo's whole standard output is three banner lines, ten step lines and three closing lines,
// each ended by a newline, 16 in all. Both the in-process test and the program test compare
// against it.
const char kDemoOutput[] =
    "================================================================================\n"
    "      BRISVANE DPDP & ENTERPRISE DATA TOLMARK (10-IN-1 WEAPON DEMO)          \n"
    "================================================================================\n"
    "[1/10] USB Guard (GA3): Whitelisted secure device mount = Allowed (true)\n"
    "[2/10] Clipboard Shield (GA4): Encrypted in RAM (Masked: [PROTECTED_BY_KELUNDE_SHIELD]), "
    "active = true\n"
    "[3/10] Container CVE Scanner (GA8): Identified 2 unpatched CVEs\n"
    "[4/10] SQL Interceptor (GC3): Tautology injection 'OR 1=1' = Blocked\n"
    "[5/10] Forensic Blackbox (GD2): Court-admissible Merkle Root = 9fd7545b7f96f397\n"
    "[6/10] DoD Shredder (GD4): 7 passes executed, verification = true\n"
    "[7/10] Kerberos Radar (GD5): 30-day forged TGT = Detected (SuspiciousGoldenTicket { "
    "ticket_id: \"TGT-CORP-ADMIN\", duration_hours: 720 })\n"
    "[8/10] Secret Tolmark (RG5): Pre-commit scan found 1 secret leaks\n"
    "[9/10] DPDP PII Sniffer (RG8): Detected 2 personal data violations\n"
    "[10/10] MITM Pinning Auditor (RG12): Rogue root CA detected = MitmTamperDetected { domain: "
    "\"payroll.local\", observed_spki_hash: \"ROGUE_ROOT_HASH\" }\n"
    "================================================================================\n"
    "      ALL 10 ENTERPRISE DATA TOLMARK ENGINES OPERATIONAL                       \n"
    "================================================================================\n";

// The whole output of shred-demo is this single newline-terminated line.
const char kShredOutput[] =
    "[SHRED] DoD 5220.22-M 7-Pass complete. Bytes wiped: 4096, Verified zeroed: true\n";

// Puts a newline after every recorded line, the last one included, so this matches what a
// stream-writing sink would produce. {"a","b"} gives "a\nb\n" and an empty list gives "".
std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(DemoCommandTest, InProcess) {
  RecordingSink demo;
  EXPECT_TRUE(run_command(Cli{find_subcommand("demo"), ""}, demo).ok());
  // The count is checked apart from the text, so a missing or extra line is reported as such and
  // not only as a long string mismatch.
  EXPECT_EQ(demo.lines.size(), 16u);
  EXPECT_EQ(joined(demo.lines), kDemoOutput);

  RecordingSink shred;
  EXPECT_TRUE(run_command(Cli{find_subcommand("shred-demo"), ""}, shred).ok());
  EXPECT_EQ(joined(shred.lines), kShredOutput);
}

// Runs the built program, so argument handling and the writing of the streams are covered as well.
// The no-arguments case shows that a bare invocation prints the same demo.
TEST(DemoCommandTest, Program) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string out;
  };
  const Case cases[] = {
      {"demo", {"demo"}, kDemoOutput},
      {"no arguments", {}, kDemoOutput},
      {"shred-demo", {"shred-demo"}, kShredOutput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.argv = {tolmark_binary()};
    run.argv.insert(run.argv.end(), c.args.begin(), c.args.end());
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

// The failure report written by the process is the one the in-process run gives for the same
// fault, and stdout ends with the failing step's line.
TEST(DemoCommandTest, FailedCheckIsAFatalFault) {
  struct Case {
    const char* fault;
    std::string last_line;
  };
  const Case cases[] = {
      {"usb-refused", "[1/10] USB Guard (GA3): Whitelisted secure device mount = Allowed (false)"},
      {"sql-permitted", "[4/10] SQL Interceptor (GC3): Tautology injection 'OR 1=1' = Blocked"},
      {"secrets-two", "[8/10] Secret Tolmark (RG5): Pre-commit scan found 2 secret leaks"},
      {"pinning-valid",
       "[10/10] MITM Pinning Auditor (RG12): Rogue root CA detected = ValidPinnedCertificate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    // The expected output comes from running the same canned steps with the same fault in process,
    // so the line texts are not written out a second time and the two runs must agree.
    DemoSteps steps = testing::canned_passing_steps();
    ASSERT_TRUE(testing::inject_fault(c.fault, steps));
    RecordingSink expected_out;
    const std::optional<DemoCheckFailure> failure = run_demo_steps(steps, expected_out);
    ASSERT_TRUE(failure.has_value());
    // Confirms the in-process run really stopped on the failing step before the process is
    // compared against it; otherwise two equally wrong outputs could still match.
    ASSERT_EQ(expected_out.lines.back(), c.last_line);

    ProgramRun run;
    // The fault program takes the fault name as its only argument. A wrong argument count or an
    // unknown name makes it print usage and exit with status 2, not 101.
    run.argv = {TOLMARK_DEMO_FAULT_PROGRAM, c.fault};
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.out, joined(expected_out.lines));
    EXPECT_EQ(result.err, describe_failure(*failure) + "\n");
    EXPECT_EQ(result.status, 101);
  }
  // One report spelled out in full, so the format itself is pinned down.
  ProgramRun run;
  run.argv = {TOLMARK_DEMO_FAULT_PROGRAM, "secrets-two"};
  const ProgramResult result = run_program(run);
  // The place after the file name is a line and column, which move whenever the checks are edited,
  // so only its form is checked. The prefix and the message after the place are compared exactly.
  const std::string prefix = "demonstration check failed at app/demo_steps.cc:";
  ASSERT_EQ(result.err.substr(0, prefix.size()), prefix);
  // The search starts after the prefix and stops at the first colon followed by a newline, which
  // ends the place; for example "12:3" in "...demo_steps.cc:12:3:\n".
  const std::size_t end_of_place = result.err.find(":\n", prefix.size());
  ASSERT_NE(end_of_place, std::string::npos);
  const std::string place = result.err.substr(prefix.size(), end_of_place - prefix.size());
  EXPECT_EQ(place.find_first_not_of("0123456789:"), std::string::npos) << place;
  // For secrets-two the injected step returns 2 while the check expects the canned 1, hence left 2
  // and right 1.
  EXPECT_EQ(result.err.substr(end_of_place),
            ":\nassertion `left == right` failed\n  left: 2\n right: 1\n");
}

}  // namespace
}  // namespace tolmark::app
