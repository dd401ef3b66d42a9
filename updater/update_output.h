// Where the updater's lines go: progress on standard output, failures on standard error. Each
// line is written whole, in one write call, so lines of concurrent tasks and of the program may
// interleave only between lines. Tests record the lines instead.
#ifndef TOLMARK_UPDATER_UPDATE_OUTPUT_H_
#define TOLMARK_UPDATER_UPDATE_OUTPUT_H_

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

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

#endif  // TOLMARK_UPDATER_UPDATE_OUTPUT_H_
