// The scan-pii handler: builds a personal-data sniffer, scans the text and writes the report,
// a "No Personal Data" line or a header and one line per category. Findings are a result, not
// an error. Category and sample are written as they are. Tested by
// tests/app/text_commands_test.cc (in-process) and tests/app/text_commands_cli_test.cc.
#include <string>

#include "app/commands.h"
#include "engines/dpdp_pii_sniffer.h"

namespace tolmark::app {

void run_scan_pii(std::string_view text, LineSink& out) {
  const engines::DpdpPiiSniffer sniffer;
  const std::vector<engines::PiiFinding> findings = sniffer.scan(text);
  if (findings.empty()) {
    out.write_line("[DPDP] No Personal Data (PII) violations detected.");
    return;
  }
  out.write_line("[DPDP] CRITICAL: " + std::to_string(findings.size()) +
                 " PII violation categories detected:");
  for (const engines::PiiFinding& finding : findings) {
    out.write_line(" - " + finding.category + ": " + std::to_string(finding.occurrences) +
                   " occurrences (Sample: " + finding.sample + ")");
  }
}

}  // namespace tolmark::app
