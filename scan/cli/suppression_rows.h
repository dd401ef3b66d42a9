// The option-table rows of the suppression options (scan/suppression_options.h), placed in
// tolmark-scan's table by option_table().
// Tested by tests/scan/suppression_cli_test.cc.
#ifndef TOLMARK_SCAN_CLI_SUPPRESSION_ROWS_H_
#define TOLMARK_SCAN_CLI_SUPPRESSION_ROWS_H_

#include <vector>

#include "scan/cli/command_line.h"

namespace tolmark::scan::cli {

std::vector<OptionRow> suppression_option_rows();

}  // namespace tolmark::scan::cli

#endif  // TOLMARK_SCAN_CLI_SUPPRESSION_ROWS_H_
