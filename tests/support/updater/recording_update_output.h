// An UpdateOutput for tests: keeps every line with its stream, in order.
#ifndef TOLMARK_TESTS_SUPPORT_UPDATER_RECORDING_UPDATE_OUTPUT_H_
#define TOLMARK_TESTS_SUPPORT_UPDATER_RECORDING_UPDATE_OUTPUT_H_

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "updater/update_output.h"

namespace tolmark::updater {

// Keeps every line with its stream, in order; for tests.
class RecordingUpdateOutput final : public UpdateOutput {
 public:
  struct Line {
    bool is_error;  // written to standard error
    std::string text;
    bool operator==(const Line&) const = default;
  };

  void out_line(std::string_view line) override { add(false, line); }
  void err_line(std::string_view line) override { add(true, line); }

  std::vector<Line> lines() const {
    std::lock_guard<std::mutex> lock(mu_);
    return lines_;
  }

 private:
  void add(bool is_error, std::string_view line) {
    std::lock_guard<std::mutex> lock(mu_);
    lines_.push_back({is_error, std::string(line)});
  }

  mutable std::mutex mu_;
  std::vector<Line> lines_;
};

}  // namespace tolmark::updater

#endif  // TOLMARK_TESTS_SUPPORT_UPDATER_RECORDING_UPDATE_OUTPUT_H_
