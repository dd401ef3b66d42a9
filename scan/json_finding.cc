#include "scan/json_finding.h"

#include <charconv>
#include <cstdint>

#include "engines/identifier_catalogue.h"
#include "scan/escape.h"

namespace tolmark::scan {
namespace {

// `key` (with its punctuation) and the number, written in place: no string is made for it.
void append_number_member(std::string& out, std::string_view key, std::uint64_t value) {
  char digits[20];
  const auto written = std::to_chars(digits, digits + sizeof digits, value);
  out.append(key).append(digits, written.ptr);
}

}  // namespace

void append_json_finding_members(std::string& out, const engines::ScanFinding& finding,
                                 bool with_offset) {
  append_number_member(out, "\"line\":", finding.line);
  append_number_member(out, ",\"column\":", finding.column);
  if (with_offset) append_number_member(out, ",\"offset\":", finding.offset);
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
