// A build without database support (the Windows program): --db is refused by the command line
// (scan/database_options.cc), so there is never a database to scan.
#include "scan/database_run.h"

namespace tolmark::scan {

DatabaseRunCounts run_databases(const ScanOptions&, const engines::LineScanner&, Printer&,
                                Diagnostics&) {
  return {};
}

}  // namespace tolmark::scan
