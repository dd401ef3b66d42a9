// The program's standard output. Every line is written whole with one write call (looping
// only on a partial write or an interrupted call) the moment it is complete, so nothing waits
// in a buffer and lines of different threads never interleave. When standard output cannot be
// written (a full disk, a closed pipe: SIGPIPE is ignored by main so it shows up as EPIPE) the
// sink records the first failure and writes nothing more; main ends the run on it as a fatal
// fault with "failed printing to stdout: " and the operating system's error text, status 101.
// Help text goes through the same rule.
//
// Thread-safety: write_line, write_text and failure may be called from several threads at once.
// Tested by the /dev/full and closed-pipe rows of tests/app/cli_test.cc.
#ifndef TOLMARK_CONSOLE_STDOUT_SINK_H_
#define TOLMARK_CONSOLE_STDOUT_SINK_H_

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "console/line_sink.h"

namespace tolmark::console {

class StdoutSink final : public LineSink {
 public:
  void write_line(std::string_view line) override;
  // Writes `text`, which already ends with its line feed, under the same failure rule.
  void write_text(std::string_view text);
  // The fatal-fault message of the first failed write, if one failed.
  std::optional<std::string> failure() const;

 private:
  mutable std::mutex mutex_;  // one writer at a time, so a partial write is finished first
  int first_error_ = 0;       // errno of the first failed write; 0 while none failed
};

}  // namespace tolmark::console

#endif  // TOLMARK_CONSOLE_STDOUT_SINK_H_
