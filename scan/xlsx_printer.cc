// XLSX (--format xlsx): the workbook of report/xlsx_workbook.h, made at the end of the run in a
// private temporary file (libxlsxwriter writes only to files) and copied to standard output.
// Not in the Windows build, where --format xlsx is refused (main.cc).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "report/xlsx_workbook.h"
#include "scan/printer.h"
#include "scan/report_collector.h"

namespace tolmark::scan {
namespace {

void write_workbook(OutputBuffer& out, const std::vector<report::LocationRow>& rows,
                    const report::ReportFacts& facts) {
  const char* tmp = std::getenv("TMPDIR");
  std::string name =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/tolmark-workbook-XXXXXX";
  const int fd = ::mkstemp(name.data());
  std::string failure = fd < 0 ? "cannot create a temporary file" : "";
  if (fd >= 0) {
    ::close(fd);
    failure = report::write_xlsx_workbook(name, rows, facts);
    if (failure.empty()) {
      std::ifstream in(name, std::ios::binary);
      std::ostringstream bytes;
      bytes << in.rdbuf();
      out.text().append(bytes.str());
      out.flush();
    }
    ::unlink(name.c_str());
  }
  if (!failure.empty()) {
    std::fprintf(stderr, "error: cannot write the workbook: %s\n", failure.c_str());
    std::exit(2);
  }
}

}  // namespace

std::string xlsx_library_missing() { return report::load_xlsx_writer(); }

std::unique_ptr<Printer> make_xlsx_printer(OutputBuffer& out, report::ReportFacts facts) {
  return make_report_printer(out, std::move(facts), write_workbook);
}

}  // namespace tolmark::scan
