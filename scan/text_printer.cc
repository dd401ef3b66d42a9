// Text format: one line per finding, "path:line:column: rule name (confidence): sample",
// followed by " [fingerprint]" with --show-fingerprints. A finding of a history scan starts with
// the commit, as git grep names a revision: "0123456789ab:path:line:column: ...". The path, the
// rule name and the sample go through the terminal escape (a file name, a project file's custom
// rule name or a matched SQL comment may hold control characters); on a terminal the path is bold
// and the rule name yellow, as brisvane-tolmark styles literals and flagged words.
#include "console/text_style.h"
#include "scan/column_record.h"
#include "scan/escape.h"
#include "scan/printer.h"

namespace tolmark::scan {
namespace {

class TextPrinter final : public Printer {
 public:
  TextPrinter(OutputBuffer& out, bool styled, bool show_fingerprints)
      : out_(out), styled_(styled), show_fingerprints_(show_fingerprints) {}

  void finding(std::string_view path, const engines::ScanFinding& finding) override {
    format_finding(out_.text(), path, finding);
    out_.maybe_flush();
  }

  void formatted_finding(std::string_view bytes) override {
    out_.text().append(bytes);
    out_.maybe_flush();
  }

  bool format_finding(std::string& out, std::string_view path,
                      const engines::ScanFinding& finding) const override {
    std::string shown_path;
    append_terminal_text(shown_path, path);
    std::string rule;
    append_terminal_text(rule, finding.rule);
    std::string sample;
    append_terminal_text(sample, finding.sample);
    console::StyledText line(styled_);
    if (commit_ != nullptr) line.plain(commit_->id.substr(0, 12) + ":");
    line.add(console::Style::kLiteral, shown_path)
        .plain(":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": ")
        .add(console::Style::kInvalid, rule)
        .plain(" (" + std::string(engines::confidence_name(finding.confidence)) + "): ")
        .plain(sample);
    if (show_fingerprints_ && !finding.fingerprint.empty()) {
      line.plain(" [" + finding.fingerprint + "]");
    }
    line.plain("\n");
    out.append(line.text());
    return true;
  }

  // "ADDRESS schema.table.column: rule (confidence, matched/sampled)", then ": note" where the
  // verdict has one (why it was rejected, the Aadhaar vault flag).
  void column_verdict(const db::ColumnVerdict& verdict) override {
    std::string place;
    append_terminal_text(place, column_place(verdict));
    std::string rule;
    append_terminal_text(rule, verdict.rule);
    console::StyledText line(styled_);
    line.add(console::Style::kLiteral, place)
        .plain(": ")
        .add(console::Style::kInvalid, rule)
        .plain(" (" + std::string(db::column_confidence_name(verdict.confidence)) + ", " +
               std::to_string(verdict.matched) + "/" + std::to_string(verdict.sampled) + ")");
    if (const std::string note = verdict_note(verdict); !note.empty()) line.plain(": " + note);
    line.plain("\n");
    out_.text().append(line.text());
    out_.maybe_flush();
  }

  void flush() override { out_.flush(); }

 private:
  OutputBuffer& out_;
  bool styled_;
  bool show_fingerprints_;
};

}  // namespace

std::unique_ptr<Printer> make_text_printer(OutputBuffer& out, bool styled, bool show_fingerprints) {
  return std::make_unique<TextPrinter>(out, styled, show_fingerprints);
}

}  // namespace tolmark::scan
