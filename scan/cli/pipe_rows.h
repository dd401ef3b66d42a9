// The option-table rows of the pipe mode (scan/pipe_mode.h), placed in tolmark-scan's table by
// option_table().
// Tested through the program by tests/python/test_pipe.py and tests/scan/identifiers_cli_test.cc.
#ifndef TOLMARK_SCAN_CLI_PIPE_ROWS_H_
#define TOLMARK_SCAN_CLI_PIPE_ROWS_H_

#include <vector>

#include "scan/cli/command_line.h"

namespace tolmark::scan::cli {

std::vector<OptionRow> pipe_option_rows();

}  // namespace tolmark::scan::cli

#endif  // TOLMARK_SCAN_CLI_PIPE_ROWS_H_
