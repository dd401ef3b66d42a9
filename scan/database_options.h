// The option rows of database scans (--db, --sample-rows, --all-rows, --db-views,
// --db-timeout) for the option table of command_line.cc, and the checks between them.
// Tested by tests/scan/database_cli_test.cc.
#ifndef TOLMARK_SCAN_DATABASE_OPTIONS_H_
#define TOLMARK_SCAN_DATABASE_OPTIONS_H_

#include <optional>
#include <string>
#include <vector>

#include "scan/command_line.h"

namespace tolmark::scan {

// False in a build without database support (the Windows program).
bool database_support();

std::vector<OptionRow> database_option_rows();

// A conflict between the database options and the rest, as an error message; nullopt if none.
std::optional<std::string> database_conflict(const ScanOptions& options,
                                             const std::vector<std::string>& given);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_DATABASE_OPTIONS_H_
