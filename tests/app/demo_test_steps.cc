#include "tests/app/demo_test_steps.h"

namespace tolmark::app::testing {
namespace {

using engines::KerberosAnomaly;
using engines::PinningStatus;
using engines::SqlSafetyVerdict;

}  // namespace

DemoSteps canned_passing_steps(std::vector<int>* calls) {
  // The pointer is captured by value into every step, so the vector must outlive each call of the
  // returned steps; a null pointer turns recording off.
  auto note = [calls](int step) {
    if (calls != nullptr) calls->push_back(step);
  };
  DemoSteps steps;
  steps.usb_mount_verdict = [note] {
    note(1);
    return true;
  };
  steps.clipboard = [note] {
    note(2);
    return ClipboardOutcome{"[PROTECTED_BY_KELUNDE_SHIELD]", true};
  };
  steps.cve_finding_count = [note] {
    note(3);
    return std::size_t{2};
  };
  steps.sql_verdict = [note] {
    note(4);
    return SqlSafetyVerdict{
        SqlSafetyVerdict::BlockedInjection{"Stacked Tautology Injection", "OR 1=1"}};
  };
  steps.merkle_root = [note] {
    note(5);
    // Only the first 16 characters of this root show in the step-5 line.
    return std::string("9fd7545b7f96f3979a3effcc1b8974c8d2f42e902e886d95d955b7737dab8379");
  };
  steps.shred_report = [note] {
    note(6);
    // The 7 and the true are what step 6 prints as passes and verification.
    return engines::ShredReport{512, 7, true};
  };
  steps.kerberos_verdict = [note] {
    note(7);
    return KerberosAnomaly{KerberosAnomaly::SuspiciousGoldenTicket{"TGT-CORP-ADMIN", 720}};
  };
  steps.secret_finding_count = [note] {
    note(8);
    return std::size_t{1};
  };
  steps.pii_finding_count = [note] {
    note(9);
    return std::size_t{2};
  };
  steps.pinning_status = [note] {
    note(10);
    return PinningStatus{PinningStatus::MitmTamperDetected{"payroll.local", "ROGUE_ROOT_HASH"}};
  };
  return steps;
}

// Names are matched exactly, and each known name replaces a single field. An unknown name returns
// false and leaves steps as they were.
bool inject_fault(std::string_view fault, DemoSteps& steps) {
  if (fault == "usb-refused") {
    steps.usb_mount_verdict = [] { return false; };
  } else if (fault == "sql-permitted") {
    steps.sql_verdict = [] { return SqlSafetyVerdict{SqlSafetyVerdict::Safe{}}; };
  } else if (fault == "shred-unverified") {
    steps.shred_report = [] { return engines::ShredReport{512, 7, false}; };
  } else if (fault == "kerberos-clean") {
    steps.kerberos_verdict = [] { return KerberosAnomaly{KerberosAnomaly::Clean{}}; };
  } else if (fault == "kerberos-forged") {
    steps.kerberos_verdict = [] {
      return KerberosAnomaly{KerberosAnomaly::ForgedPACSignature{"TGT-CORP-ADMIN"}};
    };
  } else if (fault == "secrets-two") {
    steps.secret_finding_count = [] { return std::size_t{2}; };
  } else if (fault == "pii-none") {
    steps.pii_finding_count = [] { return std::size_t{0}; };
  } else if (fault == "pinning-valid") {
    steps.pinning_status = [] { return PinningStatus{PinningStatus::ValidPinnedCertificate{}}; };
  } else {
    return false;
  }
  return true;
}

}  // namespace tolmark::app::testing
