// tolmark-scan --redact: copies one input (a file, or standard input) to standard output with
// every reported finding of the chosen rule sets replaced, in the style of --redact-style, and
// every other byte unchanged. The input is read in bounded chunks and written as it is
// redacted (engines/redaction.h), so memory stays flat whatever the input's size.
//
// Before anything is written the token key is read (--redact-style token): a missing, unreadable
// or too short key file is an error with status 2 and no output. An input that cannot be opened
// is status 3 with no output; a read failure part-way is status 3 after what was already
// written. A finished redaction is status 0 whether or not anything was replaced: the output is
// the result.
//
// Thread-safety: runs on the calling thread only. Tested by tests/scan/identifiers_cli_test.cc
// and tests/python/test_redact.py.
#ifndef TOLMARK_SCAN_REDACT_RUN_H_
#define TOLMARK_SCAN_REDACT_RUN_H_

#include <functional>
#include <string_view>
#include <vector>

#include "engines/line_scanner.h"
#include "engines/redaction.h"
#include "scan/options.h"

namespace tolmark::scan {

// The rule sets as redaction uses them: every match of every rule is found. A scan reports the
// leftmost match of each secret rule on a line, and one SQL signature per line, which is enough
// to flag the line; a redaction that replaced only those would leave the next key on the same
// line in the clear.
std::vector<engines::RuleSet> redaction_rule_sets(std::vector<engines::RuleSet> sets);

// What to redact in a window of text: the findings of `scanner` (built from
// redaction_rule_sets) that `options` redacts (ScanOptions::redacts), found line by line, with the
// category tag and canonical form of each.
engines::RedactionFinder scanner_finder(const engines::LineScanner& scanner,
                                        const ScanOptions& options);

// Runs the redaction with the rule sets of `scanner`; `write_out` takes the output, `write_error`
// one error line (with its line feed). Returns the exit status.
int run_redaction(const ScanOptions& options, const engines::LineScanner& scanner,
                  const std::function<void(std::string_view)>& write_out,
                  const std::function<void(std::string_view)>& write_error);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_REDACT_RUN_H_
