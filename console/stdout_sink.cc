#include "console/stdout_sink.h"

#include <system_error>

#include "console/platform/console.h"

namespace tolmark::console {

void StdoutSink::write_text(std::string_view text) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (first_error_ != 0) return;  // after a failure nothing more goes out, so no line is torn
  first_error_ = platform::write_all(1, text);
}

void StdoutSink::write_line(std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line).push_back('\n');
  write_text(whole);
}

std::optional<std::string> StdoutSink::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (first_error_ == 0) return std::nullopt;
  return "failed printing to stdout: " + std::generic_category().message(first_error_);
}

}  // namespace tolmark::console
