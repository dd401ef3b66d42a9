#include "scan/json_finding.h"

#include "engines/identifier_catalogue.h"
#include "scan/escape.h"

namespace tolmark::scan {

void append_json_finding_members(std::string& out, const engines::ScanFinding& finding) {
  out.append("\"line\":").append(std::to_string(finding.line));
  out.append(",\"column\":").append(std::to_string(finding.column));
  out.append(",\"offset\":").append(std::to_string(finding.offset));
  out.append(",\"rule_set\":");
  append_json_string(out, finding.rule_set);
  out.append(",\"rule\":");
  append_json_string(out, finding.rule);
  out.append(",\"sample\":");
  append_json_string(out, finding.sample);
  out.append(",\"confidence\":");
  append_json_string(out, engines::confidence_name(finding.confidence));
  if (finding.rejection != engines::Rejection::kNone) {
    out.append(",\"rejection\":");
    append_json_string(out, engines::rejection_name(finding.rejection));
  }
  if (!finding.fingerprint.empty()) {
    out.append(",\"fingerprint\":");
    append_json_string(out, finding.fingerprint);
  }
}

}  // namespace tolmark::scan
