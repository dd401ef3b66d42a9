// Where report lines go. Handlers write whole lines through a LineSink, so the program's own
// sink can write and flush each line the moment it is complete (and turn a failed write into a
// fatal fault), while tests record the lines instead.
#ifndef TOLMARK_APP_LINE_SINK_H_
#define TOLMARK_APP_LINE_SINK_H_

#include <string>
#include <string_view>
#include <vector>

namespace tolmark::app {

class LineSink {
 public:
  virtual ~LineSink() = default;
  // Writes `line` followed by a line feed, whole, and flushes it.
  virtual void write_line(std::string_view line) = 0;
};

// Collects lines in memory; for tests.
class RecordingSink final : public LineSink {
 public:
  void write_line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace tolmark::app

#endif  // TOLMARK_APP_LINE_SINK_H_
