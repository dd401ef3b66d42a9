// HTML (--format html): the report page of report/html_page.h, written at the end of the run
// from every finding and database verdict the run reported. The inputs it names are the PATHs
// and the databases as their verdicts show them (without a password).
#include "report/html_page.h"
#include "scan/printer.h"
#include "scan/report_collector.h"

namespace tolmark::scan {

std::unique_ptr<Printer> make_html_printer(OutputBuffer& out, report::ReportFacts facts) {
  return make_report_printer(out, std::move(facts),
                             [](OutputBuffer& page, const std::vector<report::LocationRow>& rows,
                                const report::ReportFacts& run) {
                               page.text().append(report::render_html_page(rows, run));
                               page.flush();
                             });
}

}  // namespace tolmark::scan
