// Text format: one line per finding, "path:line:column: rule name: sample". The path and the
// sample go through the terminal escape (a file name or a matched SQL comment may hold control
// characters); on a terminal the path is bold and the rule name yellow, as brisvane-tolmark
// styles literals and flagged words.
#include "app/text_style.h"
#include "scan/escape.h"
#include "scan/printer.h"

namespace tolmark::scan {
namespace {

class TextPrinter final : public Printer {
 public:
  TextPrinter(OutputBuffer& out, bool styled) : out_(out), styled_(styled) {}

  void finding(std::string_view path, const engines::ScanFinding& finding) override {
    std::string shown_path;
    append_terminal_text(shown_path, path);
    std::string sample;
    append_terminal_text(sample, finding.sample);
    app::StyledText line(styled_);
    line.add(app::Style::kLiteral, shown_path)
        .plain(":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": ")
        .add(app::Style::kInvalid, finding.rule)
        .plain(": ")
        .plain(sample)
        .plain("\n");
    out_.text().append(line.text());
    out_.maybe_flush();
  }

  void flush() override { out_.flush(); }

 private:
  OutputBuffer& out_;
  bool styled_;
};

}  // namespace

std::unique_ptr<Printer> make_text_printer(OutputBuffer& out, bool styled) {
  return std::make_unique<TextPrinter>(out, styled);
}

}  // namespace tolmark::scan
