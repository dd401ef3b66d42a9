#include "scan/diagnostics.h"

#include "console/platform/console.h"
#include "console/stdout_sink.h"
#include "console/text_style.h"
#include "scan/escape.h"

namespace tolmark::scan {
namespace {

constexpr std::string_view kEraseLine = "\r\x1b[K";

}  // namespace

void StderrDiagnostics::write_line(std::string_view label, std::string_view path,
                                   std::string_view text) {
  console::StyledText line(styled_);
  if (!label.empty()) {
    line.add(label == "error:" ? console::Style::kError : console::Style::kTip, label).plain(" ");
  }
  if (!path.empty()) {
    std::string shown;
    append_terminal_text(shown, path);
    line.plain(shown).plain(": ");
  }
  line.plain(text).plain("\n");
  std::string whole;
  if (progress_drawn_) whole.append(kEraseLine);
  progress_drawn_ = false;
  whole.append(line.text());
  (void)console::platform::write_all(2, whole);  // nowhere left to report a failure
}

void StderrDiagnostics::error(std::string_view path, std::string_view reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  write_line("error:", path, reason);
}

void StderrDiagnostics::note(std::string_view path, std::string_view text) {
  if (quiet_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  write_line("note:", path, text);
}

void StderrDiagnostics::summary(std::string_view line) {
  if (quiet_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  write_line("", "", line);
}

void StderrDiagnostics::progress(std::string_view line) {
  if (!wants_progress()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  std::string whole(kEraseLine);
  whole.append(line);
  progress_drawn_ = true;
  (void)console::platform::write_all(2, whole);
}

void StderrDiagnostics::end_progress() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!progress_drawn_) return;
  progress_drawn_ = false;
  (void)console::platform::write_all(2, kEraseLine);
}

void StderrDiagnostics::with_progress_erased(const std::function<void()>& write) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (progress_drawn_) {
    progress_drawn_ = false;
    (void)console::platform::write_all(2, kEraseLine);
  }
  write();
}

void RecordingDiagnostics::error(std::string_view path, std::string_view reason) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines.push_back("error: " + std::string(path) + ": " + std::string(reason));
}

void RecordingDiagnostics::note(std::string_view path, std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines.push_back("note: " + std::string(path) + ": " + std::string(text));
}

void RecordingDiagnostics::summary(std::string_view line) {
  std::lock_guard<std::mutex> lock(mutex_);
  lines.emplace_back(line);
}

}  // namespace tolmark::scan
