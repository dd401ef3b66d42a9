// The history scan of tolmark-scan: --git reads the history of each repository named (every
// ref, or --git-range), --staged what the index holds for the next commit. Both read the
// lines that changes added, as git prints them (history/), never a working tree.
//
// Each finding is reported once, with the commit that added its line (the oldest first:
// parents before children), the path and the line number in that commit; the same value found
// again in a later commit, another branch or another file is not reported again. A finding
// that the baseline holds stays suppressed in every commit. Merges add nothing of their own
// (their lines came from the commits merged); binary files and submodules are counted and
// noted, not read.
//
// Memory: git's output is read in the reader's fixed buffer, the lines of one run of added
// lines at most 1 MiB, plus 16 bytes per distinct finding (to report each once).
// Thread-safety: run on one thread. Tested by tests/history/history_cli_test.cc.
#ifndef TOLMARK_SCAN_HISTORY_RUN_H_
#define TOLMARK_SCAN_HISTORY_RUN_H_

#include "engines/line_scanner.h"
#include "scan/diagnostics.h"
#include "scan/options.h"
#include "scan/printer.h"
#include "scan/suppressor.h"

namespace tolmark::scan {

// Scans, prints the summary line (text format) and returns the exit status: 0 nothing found,
// 1 something found, 3 a repository could not be read.
int run_history(const ScanOptions& options, const engines::LineScanner& scanner, Printer& printer,
                Diagnostics& diagnostics, Suppressor& suppressor);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_HISTORY_RUN_H_
