// The subcommand table and its handlers. Each handler builds its engine, uses it once, writes
// the report through `out` and returns; findings and blocked queries are results, not errors.
// Texts from the engines (categories, samples, matched text) are written as they are: a matched
// text that holds a line feed breaks the printed line there, but it is still one write to the
// sink. Adding a subcommand is adding a handler and its row here.
#include "app/commands.h"

#include <array>
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "app/demo_samples.h"
#include "app/demo_steps.h"
#include "engines/dod_shredder.h"
#include "engines/dpdp_pii_sniffer.h"
#include "engines/secret_scanner.h"
#include "engines/sql_interceptor.h"

namespace tolmark::app {
namespace {

// scan-pii: a "No Personal Data" line, or a header and one line per category.
CommandStatus scan_pii(std::string_view text, console::LineSink& out) {
  const engines::DpdpPiiSniffer sniffer;
  const std::vector<engines::PiiFinding> findings = sniffer.scan(text);
  if (findings.empty()) {
    out.write_line("[DPDP] No Personal Data (PII) violations detected.");
    return {};
  }
  out.write_line("[DPDP] CRITICAL: " + std::to_string(findings.size()) +
                 " PII violation categories detected:");
  for (const engines::PiiFinding& finding : findings) {
    out.write_line(" - " + finding.category + ": " + std::to_string(finding.occurrences) +
                   " occurrences (Sample: " + finding.sample + ")");
  }
  return {};
}

// scan-secrets: a "clean" line, or a header and one line per finding. A finding line shows
// only the redacted form of the secret (its first four characters and "****"); the full match
// never leaves memory.
CommandStatus scan_secrets(std::string_view code, console::LineSink& out) {
  const engines::SecretScanner scanner;
  const std::vector<engines::SecretFinding> findings = scanner.scan(code);
  if (findings.empty()) {
    out.write_line("[SECRETS] Code is clean. Zero leaked tokens detected.");
    return {};
  }
  out.write_line("[SECRETS] ALERT: " + std::to_string(findings.size()) +
                 " leaked secrets detected in code:");
  for (const engines::SecretFinding& finding : findings) {
    out.write_line(" - Line " + std::to_string(finding.line_number) + ": " + finding.secret_type +
                   " [" + engines::redact_secret(finding.matched_text) + "]");
  }
  return {};
}

// inspect-sql: one verdict line.
CommandStatus inspect_sql(std::string_view query, console::LineSink& out) {
  const engines::SqlInterceptor interceptor;
  const engines::SqlSafetyVerdict verdict = interceptor.inspect(query);
  if (const auto* blocked =
          std::get_if<engines::SqlSafetyVerdict::BlockedInjection>(&verdict.value)) {
    out.write_line("[SQL] BLOCKED! Reason: " + blocked->reason +
                   " (Matched: " + blocked->matched_text + ")");
    return {};
  }
  out.write_line("[SQL] Query is SAFE & Permitted.");
  return {};
}

// shred-demo: shreds a 4096-byte working buffer and prints the one-line report, whatever it
// says; only the full demonstration treats a failed verification as a fault.
CommandStatus shred_demo(std::string_view, console::LineSink& out) {
  constexpr std::size_t kShredDemoBytes = 4096;
  std::vector<std::uint8_t> buffer(kShredDemoBytes);
  const engines::ShredReport report = engines::DodShredder().shred(buffer);
  out.write_line(
      "[SHRED] DoD 5220.22-M 7-Pass complete. Bytes wiped: " + std::to_string(report.bytes_wiped) +
      ", Verified zeroed: " + (report.verification_passed ? "true" : "false"));
  return {};
}

// demo: all ten engines on their built-in samples (app/demo_samples.h), checked step by step
// (app/demo_steps.h); a failed check comes back as the status.
CommandStatus demo(std::string_view, console::LineSink& out) {
  DemoSteps steps = guard_engine_demo_steps();
  add_text_engine_demo_steps(steps);
  return run_demo_with(steps, out);
}

const std::array<Command, 5> kCommands = {{
    {"scan-pii",
     "Scan file or payload text for DPDP Act 2023 PII violations (Aadhaar, PAN, phone, email)",
     OptionSpec{'t', "text", "TEXT"}, scan_pii},
    {"scan-secrets", "Scan source code for leaked API keys, tokens, and private secrets",
     OptionSpec{'c', "code", "CODE"}, scan_secrets},
    {"inspect-sql", "Inspect SQL query for blind/stacked injection vectors",
     OptionSpec{'q', "query", "QUERY"}, inspect_sql},
    {"shred-demo", "Run DoD 5220.22-M 7-pass secure data wipe demonstration", std::nullopt,
     shred_demo},
    {"demo", "Run comprehensive demo of all 10 Enterprise Data Tolmark engines", std::nullopt,
     demo},
}};

}  // namespace

std::span<const Command> subcommand_table() { return kCommands; }

const Command* find_subcommand(std::string_view word) {
  for (const Command& subcommand_entry : kCommands) {
    if (subcommand_entry.name == word) return &subcommand_entry;
  }
  return nullptr;
}

CommandStatus run_command(const Cli& cli, console::LineSink& out) {
  if (cli.command == nullptr) return demo({}, out);
  return cli.command->run(cli.value, out);
}

}  // namespace tolmark::app
