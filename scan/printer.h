// Printers: one per output format, each turning findings into bytes on standard output.
//
// A printer is called by one thread at a time, in output order (inputs in walk order, each
// input's findings in scan order), so it may keep state such as a per-input count (CSV) or
// whether a result was already written (SARIF). What does not depend on that state is done
// by the scanning threads in parallel: format_finding turns one finding into its bytes there,
// and the ordered output hands the bytes to formatted_finding in output order. What it writes goes
// through an OutputBuffer, which hands whole pieces of at most about 64 KiB to the writer; the
// writer of the program ends it with status 101 when standard output cannot be written.
//
// Thread-safety: format_finding may run on any number of threads at once; every other member
// is called by one thread at a time (the ordered output serialises them).
// Tested by tests/scan/cli_test.cc (every format, whole output compared); the SARIF log is
// validated against the published schema by tests/scan/sarif_schema_test.py.
#ifndef TOLMARK_SCAN_PRINTER_H_
#define TOLMARK_SCAN_PRINTER_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "db/column_verdict.h"
#include "engines/line_scanner.h"
#include "report/html_page.h"
#include "scan/options.h"

namespace tolmark::scan {

class OutputBuffer {
 public:
  using Writer = std::function<void(std::string_view)>;
  explicit OutputBuffer(Writer writer) : writer_(std::move(writer)) {}
  ~OutputBuffer() { flush(); }
  std::string& text() { return text_; }  // append here, then call maybe_flush()
  void maybe_flush() {
    if (text_.size() >= kFlushBytes) flush();
  }
  void flush() {
    if (text_.empty()) return;
    writer_(text_);
    text_.clear();
  }

 private:
  static constexpr std::size_t kFlushBytes = 64 * 1024;
  Writer writer_;
  std::string text_;
};

// Where a finding of a history scan (--git) came from: the commit that added its line.
struct FindingCommit {
  std::string id;  // the full object name
  std::string author;
  std::string email;
  std::string date;  // ISO 8601
  std::string summary;
};

class Printer {
 public:
  virtual ~Printer() = default;
  // The commit of the findings that follow (null: findings in files). Set by the history scan,
  // which calls finding() itself, one thread, never format_finding().
  void set_commit(const FindingCommit* commit) { commit_ = commit; }
  // A repository whose history (or staged changes) the findings that follow come from.
  virtual void begin_repository(std::string_view /*path*/) {}
  virtual void begin_run() {}
  virtual void begin_input(std::string_view /*path*/) {}
  virtual void finding(std::string_view path, const engines::ScanFinding& finding) = 0;
  // Appends the bytes of one finding to `out`, reading no state that output order changes,
  // and returns true; or returns false, for a format whose output depends on the findings
  // before it (CSV counts them), which then gets finding() in output order. The bytes of
  // findings that follow each other may be joined and handed over at once.
  virtual bool format_finding(std::string& /*out*/, std::string_view /*path*/,
                              const engines::ScanFinding& /*finding*/) const {
    return false;
  }
  // Bytes that format_finding made (of one finding or of several in a row), in output order.
  virtual void formatted_finding(std::string_view /*bytes*/) {}
  virtual void end_input(std::string_view /*path*/) {}
  // One verdict of a database scan (after every file's findings), in output order.
  virtual void column_verdict(const db::ColumnVerdict& /*verdict*/) {}
  // The run was stopped early at the user's request (SIGINT, SIGTERM); `message` says so. Comes
  // before end_run(false), after the last finding.
  virtual void interrupted(std::string_view /*message*/) {}
  // `complete`: every input was read.
  virtual void end_run(bool /*complete*/) {}
  // Hands what is buffered to the writer (after each piece of a stream, at the end).
  virtual void flush() = 0;

 protected:
  const FindingCommit* commit_ = nullptr;
};

// `styled`: text output on a terminal that shows styles. `show_fingerprints`: text output
// shows fingerprints (JSON and SARIF carry every fingerprint that was computed).
std::unique_ptr<Printer> make_printer(OutputFormat format, const engines::LineScanner& scanner,
                                      OutputBuffer& out, bool styled,
                                      bool show_fingerprints = false);

std::unique_ptr<Printer> make_text_printer(OutputBuffer& out, bool styled,
                                           bool show_fingerprints = false);
std::unique_ptr<Printer> make_json_printer(OutputBuffer& out);
std::unique_ptr<Printer> make_sarif_printer(OutputBuffer& out, const engines::LineScanner& scanner);
std::unique_ptr<Printer> make_csv_printer(OutputBuffer& out, const engines::LineScanner& scanner);
// The report page, written at the end of the run; `facts` without the databases, which it adds.
std::unique_ptr<Printer> make_html_printer(OutputBuffer& out, report::ReportFacts facts);
// The workbook, written at the end of the run; only where TOLMARK_HAVE_XLSX is defined.
std::unique_ptr<Printer> make_xlsx_printer(OutputBuffer& out, report::ReportFacts facts);
// Empty when the workbook's library can be opened, else why not: asked before a scan, so that
// a missing library does not end the run after the scan.
std::string xlsx_library_missing();

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_PRINTER_H_
