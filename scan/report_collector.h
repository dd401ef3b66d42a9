// Gathers what a run finds into a table of locations (report/location.h) while another
// printer prints it: the inventory file and the report formats work from the same findings the
// other formats print. Files are locations of kind "file", database verdicts of kind "column"
// (their place as the other formats print it).
//
// Thread-safety: as Printer; it asks for every finding in output order (format_finding returns
// false), which the wrapped printer then formats on that thread.
// Tested by tests/scan/inventory_cli_test.cc.
#ifndef TOLMARK_SCAN_REPORT_COLLECTOR_H_
#define TOLMARK_SCAN_REPORT_COLLECTOR_H_

#include <memory>

#include "report/location.h"
#include "scan/printer.h"

namespace tolmark::scan {

// `inner` may be null: the findings are then only gathered.
std::unique_ptr<Printer> make_report_collector(std::unique_ptr<Printer> inner,
                                               report::FindingsTable& table);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_REPORT_COLLECTOR_H_
