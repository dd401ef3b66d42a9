#include "scan/printer.h"

namespace tolmark::scan {

std::unique_ptr<Printer> make_printer(OutputFormat format, const engines::LineScanner& scanner,
                                      OutputBuffer& out, bool styled, bool show_fingerprints) {
  switch (format) {
    case OutputFormat::kText:
      return make_text_printer(out, styled, show_fingerprints);
    case OutputFormat::kJson:
      return make_json_printer(out);
    case OutputFormat::kSarif:
      return make_sarif_printer(out, scanner);
    case OutputFormat::kCsv:
      return make_csv_printer(out, scanner);
    case OutputFormat::kHtml:
    case OutputFormat::kXlsx:  // main.cc makes both with the run's facts
      return make_html_printer(out, {});
  }
  return make_text_printer(out, styled);
}

}  // namespace tolmark::scan
