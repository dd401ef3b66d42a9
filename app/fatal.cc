#include "app/fatal.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace tolmark::app {

void fatal_fault(std::string_view message) {
  std::string text(message);
  text.push_back('\n');
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, data, left);
    if (n <= 0) break;  // nothing more can be reported
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  std::_Exit(kFatalFaultStatus);
}

}  // namespace tolmark::app
