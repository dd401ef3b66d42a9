// Standard error of tolmark-scan: errors (an input that could not be read), notes (something
// skipped that the user should know of), the summary line, and the progress line.
//
// The progress line is drawn only when standard error is a terminal and --quiet is not given;
// it is redrawn in place and erased before any other line is written, and at the end. With
// --quiet, notes, the summary and the progress line are left out; errors never are.
//
// Thread-safety: every member may be called from several threads at once.
// Tested by tests/scan/cli_test.cc.
#ifndef TOLMARK_SCAN_DIAGNOSTICS_H_
#define TOLMARK_SCAN_DIAGNOSTICS_H_

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tolmark::scan {

class Diagnostics {
 public:
  virtual ~Diagnostics() = default;
  virtual void error(std::string_view path, std::string_view reason) = 0;
  virtual void note(std::string_view path, std::string_view text) = 0;
  virtual void summary(std::string_view line) = 0;
  virtual bool wants_progress() const { return false; }
  virtual void progress(std::string_view /*line*/) {}
  virtual void end_progress() {}
};

class StderrDiagnostics final : public Diagnostics {
 public:
  StderrDiagnostics(bool quiet, bool terminal, bool styled)
      : quiet_(quiet), terminal_(terminal), styled_(styled) {}
  void error(std::string_view path, std::string_view reason) override;
  void note(std::string_view path, std::string_view text) override;
  void summary(std::string_view line) override;
  bool wants_progress() const override { return terminal_ && !quiet_; }
  void progress(std::string_view line) override;
  void end_progress() override;
  // Runs `write` (a write to standard output) with the progress line erased, so that a
  // finding never lands behind it when both streams share one terminal.
  void with_progress_erased(const std::function<void()>& write);

 private:
  void write_line(std::string_view label, std::string_view path, std::string_view text);
  bool quiet_;
  bool terminal_;
  bool styled_;
  std::mutex mutex_;
  bool progress_drawn_ = false;  // guarded by mutex_
};

// Keeps every line; for tests.
class RecordingDiagnostics final : public Diagnostics {
 public:
  void error(std::string_view path, std::string_view reason) override;
  void note(std::string_view path, std::string_view text) override;
  void summary(std::string_view line) override;
  std::vector<std::string> lines;

 private:
  std::mutex mutex_;
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_DIAGNOSTICS_H_
