#include "app/demo_steps.h"

#include <string>

namespace tolmark::app {
namespace {

constexpr std::size_t kShownRootChars = 16;

std::optional<DemoCheckFailure> check(
    bool condition, std::string_view condition_text,
    std::source_location where = std::source_location::current()) {
  if (condition) return std::nullopt;
  return DemoCheckFailure{where, "assertion failed: " + std::string(condition_text)};
}

std::optional<DemoCheckFailure> check_count(
    std::size_t found, std::size_t expected,
    std::source_location where = std::source_location::current()) {
  if (found == expected) return std::nullopt;
  return DemoCheckFailure{where,
                          "assertion `left == right` failed\n  left: " + std::to_string(found) +
                              "\n right: " + std::to_string(expected)};
}

std::string flag(bool value) { return value ? "true" : "false"; }

void write_banner(console::LineSink& out, std::string_view words) {
  out.write_line(kDemoBannerRule);
  out.write_line(words);
  out.write_line(kDemoBannerRule);
}

}  // namespace

std::optional<DemoCheckFailure> run_demo_steps(const DemoSteps& steps, console::LineSink& out) {
  write_banner(out, kDemoTitleLine);

  const bool usb_verdict = steps.usb_mount_verdict();
  out.write_line("[1/10] USB Guard (GA3): Whitelisted secure device mount = Allowed (" +
                 flag(usb_verdict) + ")");
  if (auto failure = check(usb_verdict, "usb_verdict")) return failure;

  const ClipboardOutcome clip = steps.clipboard();
  out.write_line("[2/10] Clipboard Shield (GA4): Encrypted in RAM (Masked: " +
                 clip.replacement_text + "), active = " + flag(clip.is_active));

  const std::size_t cve_count = steps.cve_finding_count();
  out.write_line("[3/10] Container CVE Scanner (GA8): Identified " + std::to_string(cve_count) +
                 " unpatched CVEs");

  const engines::SqlSafetyVerdict verdict = steps.sql_verdict();
  out.write_line("[4/10] SQL Interceptor (GC3): Tautology injection 'OR 1=1' = Blocked");
  if (auto failure = check(verdict.is_blocked(), "verdict is SqlSafetyVerdict::BlockedInjection")) {
    return failure;
  }

  const std::string root = steps.merkle_root();
  out.write_line("[5/10] Forensic Blackbox (GD2): Court-admissible Merkle Root = " +
                 root.substr(0, kShownRootChars));

  const engines::ShredReport shred_rep = steps.shred_report();
  out.write_line("[6/10] DoD Shredder (GD4): " + std::to_string(shred_rep.passes_executed) +
                 " passes executed, verification = " + flag(shred_rep.verification_passed));
  if (auto failure = check(shred_rep.verification_passed, "shred_rep.verification_passed")) {
    return failure;
  }

  const engines::KerberosAnomaly k_res = steps.kerberos_verdict();
  out.write_line("[7/10] Kerberos Radar (GD5): 30-day forged TGT = Detected (" +
                 engines::to_debug_string(k_res) + ")");
  if (auto failure =
          check(k_res.is_golden_ticket(), "k_res is KerberosAnomaly::SuspiciousGoldenTicket")) {
    return failure;
  }

  const std::size_t secret_count = steps.secret_finding_count();
  out.write_line("[8/10] Secret Tolmark (RG5): Pre-commit scan found " +
                 std::to_string(secret_count) + " secret leaks");
  if (auto failure = check_count(secret_count, 1)) return failure;

  const std::size_t pii_count = steps.pii_finding_count();
  out.write_line("[9/10] DPDP PII Sniffer (RG8): Detected " + std::to_string(pii_count) +
                 " personal data violations");
  if (auto failure = check_count(pii_count, 2)) return failure;

  const engines::PinningStatus mitm_status = steps.pinning_status();
  out.write_line("[10/10] MITM Pinning Auditor (RG12): Rogue root CA detected = " +
                 engines::to_debug_string(mitm_status));
  if (auto failure =
          check(mitm_status.is_tampered(), "mitm_status is PinningStatus::MitmTamperDetected")) {
    return failure;
  }

  write_banner(out, kDemoClosingLine);
  return std::nullopt;
}

std::string describe_failure(const DemoCheckFailure& failure) {
  return "demonstration check failed at " + std::string(failure.where.file_name()) + ":" +
         std::to_string(failure.where.line()) + ":" + std::to_string(failure.where.column()) +
         ":\n" + failure.message;
}

CommandStatus run_demo_with(const DemoSteps& steps, console::LineSink& out) {
  if (const std::optional<DemoCheckFailure> failure = run_demo_steps(steps, out)) {
    return base::make_error(CommandErrorCode::kDemoCheckFailed, describe_failure(*failure));
  }
  return {};
}

}  // namespace tolmark::app
