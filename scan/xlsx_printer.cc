// XLSX (--format xlsx): the workbook of report/xlsx_workbook.h, made at the end of the run in a
// private temporary file (libxlsxwriter writes only to files) and copied to standard output.
// Not in the Windows build, where --format xlsx is refused (main.cc).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

#include "report/xlsx_workbook.h"
#include "scan/printer.h"
#include "scan/report_collector.h"

namespace tolmark::scan {
namespace {

class XlsxPrinter final : public Printer {
 public:
  XlsxPrinter(OutputBuffer& out, report::ReportFacts facts)
      : out_(out), facts_(std::move(facts)), collector_(make_report_collector(nullptr, table_)) {}

  void finding(std::string_view path, const engines::ScanFinding& finding) override {
    collector_->finding(path, finding);
  }
  void column_verdict(const db::ColumnVerdict& verdict) override {
    collector_->column_verdict(verdict);
    if (databases_.insert(verdict.database).second) facts_.inputs.push_back(verdict.database);
  }
  void end_run(bool) override {
    const char* tmp = std::getenv("TMPDIR");
    std::string name =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tolmark-workbook-XXXXXX";
    const int fd = ::mkstemp(name.data());
    std::string failure = fd < 0 ? "cannot create a temporary file" : "";
    if (fd >= 0) {
      ::close(fd);
      failure = report::write_xlsx_workbook(name, table_.rows(), facts_);
      if (failure.empty()) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        out_.text().append(bytes.str());
        out_.flush();
      }
      ::unlink(name.c_str());
    }
    if (!failure.empty()) {
      std::fprintf(stderr, "error: cannot write the workbook: %s\n", failure.c_str());
      std::exit(2);
    }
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

std::unique_ptr<Printer> make_xlsx_printer(OutputBuffer& out, report::ReportFacts facts) {
  return std::make_unique<XlsxPrinter>(out, std::move(facts));
}

}  // namespace tolmark::scan
