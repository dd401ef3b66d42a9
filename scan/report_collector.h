// Gathers what a run finds into a table of locations (report/location.h) while another
// printer prints it: the inventory file and the report formats work from the same findings the
// other formats print. Files are locations of kind "file", database verdicts of kind "column"
// (their place as the other formats print it).
//
// The report formats (HTML, XLSX) are one report printer each: it gathers the table and the
// databases the run read, and at the end of the run hands both to the format's writer.
//
// Thread-safety: as Printer; it asks for every finding in output order (format_finding returns
// false), which the wrapped printer then formats on that thread.
// Tested by tests/scan/inventory_cli_test.cc and the report rows of
// tests/scan/database_cli_test.cc.
#ifndef TOLMARK_SCAN_REPORT_COLLECTOR_H_
#define TOLMARK_SCAN_REPORT_COLLECTOR_H_

#include <functional>
#include <memory>
#include <vector>

#include "report/html_page.h"
#include "report/location.h"
#include "scan/printer.h"

namespace tolmark::scan {

// `inner` may be null: the findings are then only gathered.
std::unique_ptr<Printer> make_report_collector(std::unique_ptr<Printer> inner,
                                               report::FindingsTable& table);

// Writes a whole report to `out` from the rows the run gathered and the facts of the run.
using ReportWriter =
    std::function<void(OutputBuffer& out, const std::vector<report::LocationRow>& rows,
                       const report::ReportFacts& facts)>;

// `facts` without the databases: each database a verdict names is added to its inputs, once,
// in the order they come.
std::unique_ptr<Printer> make_report_printer(OutputBuffer& out, report::ReportFacts facts,
                                             ReportWriter write);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_REPORT_COLLECTOR_H_
