// The members of a finding as JSON, shared by the JSON Lines printer and the pipe mode so both
// describe a finding with the same keys in the same order:
//   "line":3,"column":7,"offset":41,"rule_set":"pii","rule":"...","sample":"...",
//   "confidence":"pattern"   then, for a rejected finding (--show-rejected), ,"rejection":"..."
//   (why: engines::rejection_name) and, when a fingerprint key is set, ,"fingerprint":"<32 hex>"
// No braces: each caller opens the object and adds its own members before these.
#ifndef TOLMARK_SCAN_JSON_FINDING_H_
#define TOLMARK_SCAN_JSON_FINDING_H_

#include <string>

#include "engines/line_scanner.h"

namespace tolmark::scan {

void append_json_finding_members(std::string& out, const engines::ScanFinding& finding);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_JSON_FINDING_H_
