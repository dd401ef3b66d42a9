// One scan from the walk to the last byte of output. With one thread, the calling thread walks
// and scans each input as it is walked. With more, each of `threads` threads (the calling one
// among them) walks its next batch of consecutive inputs itself, under a lock held only while
// it walks, and scans it; once the walk is over, a thread with nothing left takes the inputs
// of other threads' batches not yet begun; the ordered output prints what they find in walk
// order. Also draws the progress line at most ten times a second when the diagnostics want one.
//
// Interruption (platform/interrupt.h, when the caller catches it): the walk stops, inputs not
// yet begun are left out, an input being read ends at its next read (what was read is scanned
// and printed), the printer is told and ends its document as usual, and one error line says
// the scan is partial. Every record printed is whole.
//
// Memory: per worker one read buffer (ScanOptions::max_line), and for all workers together
// at most about kOutputBudget bytes per worker of findings waiting for their turn; each thread
// holds one batch of at most 64 inputs.
//
// Thread-safety: run_scan may be called from any thread; it joins every thread it starts.
// Tested by tests/scan/cli_test.cc and tests/scan/scan_property_test.cc.
#ifndef TOLMARK_SCAN_SCAN_RUN_H_
#define TOLMARK_SCAN_SCAN_RUN_H_

#include <cstddef>
#include <string>

#include "engines/line_scanner.h"
#include "scan/database_run.h"
#include "scan/diagnostics.h"
#include "scan/options.h"
#include "scan/ordered_output.h"
#include "scan/printer.h"
#include "scan/suppressor.h"
#include "scan/walker.h"

namespace tolmark::scan {

inline constexpr std::size_t kOutputBudget = 4 * 1024 * 1024;

struct RunSummary {
  OutputCounts output;
  WalkCounts walk;
  SuppressionCounts suppressed;
  DatabaseRunCounts databases;  // --db, after the PATHs
  int interrupted_by = 0;       // the signal that stopped the run early (platform/interrupt.h)
  bool complete() const {
    return output.unreadable == 0 && databases.unreadable == 0 && interrupted_by == 0;
  }
  // 128 + the signal when interrupted (130 SIGINT, 143 SIGTERM), else 3 when an input could not
  // be read, else 1 when something was found, else 0.
  int exit_status() const;
};

// "2 findings in 1 file; 3 files scanned (120 bytes); skipped: 1 binary file".
std::string summary_line(const RunSummary& summary);

// `suppressor`, when not null, fingerprints every finding and drops the suppressed ones.
RunSummary run_scan(const ScanOptions& options, const engines::LineScanner& scanner,
                    Printer& printer, Diagnostics& diagnostics, Suppressor* suppressor = nullptr);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_SCAN_RUN_H_
