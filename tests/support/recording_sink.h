// A LineSink that keeps the lines in memory, for tests of handlers and the demonstration.
#ifndef TOLMARK_TESTS_SUPPORT_RECORDING_SINK_H_
#define TOLMARK_TESTS_SUPPORT_RECORDING_SINK_H_

#include <string>
#include <string_view>
#include <vector>

#include "console/line_sink.h"

namespace tolmark::testing {

class RecordingSink final : public console::LineSink {
 public:
  void write_line(std::string_view line) override { lines.emplace_back(line); }
  std::vector<std::string> lines;
};

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_RECORDING_SINK_H_
