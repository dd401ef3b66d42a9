// The POSIX standard streams: isatty, the shared whole-buffer write, and
// argv as given (POSIX command lines are bytes; the parser checks them for UTF-8).
#include <unistd.h>

#include <csignal>

#include "base/write_all.h"
#include "console/platform/console.h"
#include "console/program_name.h"

namespace tolmark::console::platform {

void prepare_standard_streams() { std::signal(SIGPIPE, SIG_IGN); }

bool is_styling_terminal(int fd) { return ::isatty(fd) == 1; }

StyleEnvironment style_environment() { return StyleEnvironment::from_process(); }

int write_all(int fd, std::string_view text) { return base::write_all(fd, text); }

std::vector<std::string> command_line(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string program_name(std::string_view first_word) { return program_name_from(first_word); }

}  // namespace tolmark::console::platform
