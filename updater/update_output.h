// Where the updater's lines go: progress on standard output, failures on standard error. Each
// line is written whole, in one write call, so lines of concurrent tasks and of the program may
// interleave only between lines. Tests record the lines instead
// (tests/support/updater/recording_update_output.h).
#ifndef TOLMARK_UPDATER_UPDATE_OUTPUT_H_
#define TOLMARK_UPDATER_UPDATE_OUTPUT_H_

#include <memory>
#include <string>
#include <string_view>

namespace tolmark::updater {

class UpdateOutput {
 public:
  virtual ~UpdateOutput() = default;
  // Each writes `line` and a line feed. Safe to call from any thread.
  virtual void out_line(std::string_view line) = 0;
  virtual void err_line(std::string_view line) = 0;
};

// Writes to file descriptors 1 and 2 with one write call per line. A failed write is dropped:
// update output must never take the program down.
std::shared_ptr<UpdateOutput> standard_update_output();

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_UPDATE_OUTPUT_H_
