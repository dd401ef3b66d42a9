// Where report lines go. Handlers write whole lines through a LineSink, so the program's own
// sink can write and flush each line the moment it is complete (and record a failed write for
// main to report), while tests record the lines instead (tests/support/recording_sink.h).
#ifndef TOLMARK_CONSOLE_LINE_SINK_H_
#define TOLMARK_CONSOLE_LINE_SINK_H_

#include <string_view>

namespace tolmark::console {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Writes `line` followed by a line feed, whole, and flushes it.
  virtual void write_line(std::string_view line) = 0;
};

}  // namespace tolmark::console

#endif  // TOLMARK_CONSOLE_LINE_SINK_H_
