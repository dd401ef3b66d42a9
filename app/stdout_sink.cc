#include "app/stdout_sink.h"

#include <mutex>
#include <string>
#include <system_error>

#include "app/fatal.h"
#include "app/platform/console.h"

namespace tolmark::app {
namespace {

// Serialises writers so that a partial write is finished before another line starts.
std::mutex& stdout_mutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

void StdoutSink::write_text(std::string_view text) {
  int error = 0;
  {
    std::lock_guard<std::mutex> lock(stdout_mutex());
    error = platform::write_all(1, text);
  }
  if (error != 0) {
    fatal_fault("failed printing to stdout: " + std::generic_category().message(error));
  }
}

void StdoutSink::write_line(std::string_view line) {
  std::string whole;
  whole.reserve(line.size() + 1);
  whole.append(line).push_back('\n');
  write_text(whole);
}

}  // namespace tolmark::app
