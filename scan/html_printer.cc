// HTML (--format html): the report page of report/html_page.h, written at the end of the run
// from every finding and database verdict the run reported. The inputs it names are the PATHs
// and the databases as their verdicts show them (without a password).
#include <set>

#include "report/html_page.h"
#include "scan/printer.h"
#include "scan/report_collector.h"

namespace tolmark::scan {
namespace {

class HtmlPrinter final : public Printer {
 public:
  HtmlPrinter(OutputBuffer& out, report::ReportFacts facts)
      : out_(out), facts_(std::move(facts)), collector_(make_report_collector(nullptr, table_)) {}

  void finding(std::string_view path, const engines::ScanFinding& finding) override {
    collector_->finding(path, finding);
  }
  void column_verdict(const db::ColumnVerdict& verdict) override {
    collector_->column_verdict(verdict);
    if (databases_.insert(verdict.database).second) facts_.inputs.push_back(verdict.database);
  }
  void end_run(bool) override {
    out_.text().append(report::render_html_page(table_.rows(), facts_));
    out_.flush();
  }
  void flush() override { out_.flush(); }

 private:
  OutputBuffer& out_;
  report::ReportFacts facts_;
  report::FindingsTable table_;
  std::unique_ptr<Printer> collector_;
  std::set<std::string> databases_;
};

}  // namespace

std::unique_ptr<Printer> make_html_printer(OutputBuffer& out, report::ReportFacts facts) {
  return std::make_unique<HtmlPrinter>(out, std::move(facts));
}

}  // namespace tolmark::scan
