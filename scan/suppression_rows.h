// The option-table rows of the suppression options (scan/suppression_options.h), placed in
// tolmark-scan's table by option_table().
// Tested by tests/scan/suppression_cli_test.cc.
#ifndef TOLMARK_SCAN_SUPPRESSION_ROWS_H_
#define TOLMARK_SCAN_SUPPRESSION_ROWS_H_

#include <vector>

#include "scan/command_line.h"

namespace tolmark::scan {

std::vector<OptionRow> suppression_option_rows();

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_SUPPRESSION_ROWS_H_
