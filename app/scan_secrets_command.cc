// The scan-secrets handler: builds a secret scanner, scans the code and writes the report, a
// "clean" line or a header and one line per finding. A finding line shows only the redacted
// form of the secret (its first four characters and "****"); the full match never leaves
// memory. Tested by tests/app/text_commands_test.cc and tests/app/text_commands_cli_test.cc.
#include <string>

#include "app/commands.h"
#include "engines/secret_scanner.h"

namespace tolmark::app {

void run_scan_secrets(std::string_view code, LineSink& out) {
  const engines::SecretScanner scanner;
  const std::vector<engines::SecretFinding> findings = scanner.scan(code);
  if (findings.empty()) {
    out.write_line("[SECRETS] Code is clean. Zero leaked tokens detected.");
    return;
  }
  out.write_line("[SECRETS] ALERT: " + std::to_string(findings.size()) +
                 " leaked secrets detected in code:");
  for (const engines::SecretFinding& finding : findings) {
    out.write_line(" - Line " + std::to_string(finding.line_number) + ": " + finding.secret_type +
                   " [" + engines::redact_secret(finding.matched_text) + "]");
  }
}

}  // namespace tolmark::app
