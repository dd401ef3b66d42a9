// Drives HelpedRuns (scan/help_exchange.h) as a worker of tolmark-scan does: a text is cut
// into runs of whole lines, as the reader cuts a file, and scanned run by run while a helper
// takes parts. Each run's text is overwritten as soon as the reader could reuse it (once the
// run is scanned, or, when runs are kept, once the run after it is), so a part scanned from
// text that has moved on shows up as wrong findings. Shared by the help exchange's test and its
// fuzz harness; header-only so that the harness needs no test library.
#ifndef TOLMARK_TESTS_SUPPORT_HELPED_RUNS_DRIVER_H_
#define TOLMARK_TESTS_SUPPORT_HELPED_RUNS_DRIVER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engines/line_scanner.h"
#include "scan/help_exchange.h"

namespace tolmark::testing {

struct HelpedRunsDrive {
  std::size_t run_size = 0;      // a run ends at the first line feed at or after this many bytes
  bool wait_for_helper = false;  // the worker comes back only once the helper took every part
  bool text_stays = false;       // the reader keeps each run until the next one is scanned
  char overwrite_with = 'x';     // what a run's text becomes once the reader reuses it
};

// A run's line feeds as scan() reported them and as its text holds them.
struct RunLineFeeds {
  std::uint64_t reported = 0;
  std::uint64_t counted = 0;
};

// Scans `text` run by run through `exchange` (whose helper is already at hand) into `visit`,
// including the findings handed on at the end; returns each run's line feeds.
inline std::vector<RunLineFeeds> scan_helped_run_by_run(
    scan::HelpExchange& exchange, std::string_view text, const HelpedRunsDrive& drive,
    const engines::LineScanner::Visitor& visit) {
  std::vector<RunLineFeeds> line_feeds;
  scan::HelpedRuns runs(exchange);
  engines::TextPosition at;
  std::string buffers[2];  // the reader's: one in use, or two in turn when runs are kept
  std::size_t current = 0;
  for (std::size_t begin = 0; begin < text.size();) {
    std::size_t end = text.find('\n', std::min(begin + drive.run_size, text.size()) - 1);
    end = end == std::string_view::npos ? text.size() : end + 1;
    std::string& run = buffers[current];
    run.assign(text, begin, end - begin);
    const std::uint64_t reported = runs.scan(run, at, visit, drive.text_stays);
    if (drive.wait_for_helper) {
      while (exchange.parts_waiting()) std::this_thread::yield();
    }
    const auto counted = static_cast<std::uint64_t>(std::count(run.begin(), run.end(), '\n'));
    line_feeds.push_back(RunLineFeeds{reported, counted});
    at.line += counted;
    at.offset += run.size();
    if (drive.text_stays) {
      std::string& before = buffers[1 - current];
      before.assign(before.size(), drive.overwrite_with);
      current = 1 - current;
    } else {
      run.assign(run.size(), drive.overwrite_with);
    }
    begin = end;
  }
  runs.finish(visit);
  return line_feeds;
}

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_HELPED_RUNS_DRIVER_H_
