// The databases of a run (--db): each scanned in command-line order after the PATHs, its
// tables on -j connections, and every column verdict that the confidence filters let through
// handed to the printer in catalogue order. A database that cannot be reached, or a table that
// cannot be read, is named on standard error and the run goes on (status 3).
//
// Thread-safety: called by one thread; it joins every thread it starts.
// Tested by tests/scan/database_cli_test.cc against real servers.
#ifndef TOLMARK_SCAN_DATABASE_RUN_H_
#define TOLMARK_SCAN_DATABASE_RUN_H_

#include <cstdint>

#include "engines/line_scanner.h"
#include "scan/diagnostics.h"
#include "scan/options.h"
#include "scan/printer.h"

namespace tolmark::scan {

struct DatabaseRunCounts {
  std::uint64_t databases = 0;   // scanned, at least in part
  std::uint64_t tables = 0;      // read
  std::uint64_t verdicts = 0;    // reported (rejected ones only with --show-rejected)
  std::uint64_t findings = 0;    // reported verdicts that are not rejected
  std::uint64_t unreadable = 0;  // databases and tables that could not be read
};

DatabaseRunCounts run_databases(const ScanOptions& options, const engines::LineScanner& scanner,
                                Printer& printer, Diagnostics& diagnostics);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_DATABASE_RUN_H_
