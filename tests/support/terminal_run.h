// Runs a program with its standard output on a pseudo-terminal, for the command-line tests of
// styling and of what a terminal shows (progress lines). POSIX only: the Windows programs run
// under Wine without a terminal.
#ifndef TOLMARK_TESTS_SUPPORT_TERMINAL_RUN_H_
#define TOLMARK_TESTS_SUPPORT_TERMINAL_RUN_H_

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace tolmark::testing {

struct TerminalProgramRun {
  std::vector<std::string> argv;  // argv[0] is also the path that is executed
  // The child's whole environment as NAME=VALUE entries (nothing is inherited).
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  bool stderr_on_terminal = false;  // otherwise standard error goes to /dev/null
  // Standard input is the terminal when unset; otherwise a pipe that gets each chunk in turn,
  // each followed by a pause of `hold`, and is then closed.
  std::optional<std::vector<std::string>> stdin_chunks;
  std::chrono::milliseconds hold{0};
};

struct TerminalRun {
  std::string screen;  // everything written to the terminal, in raw mode (no "\r" added)
  int status = -1;     // exit status, -1 when the program did not exit normally
};

TerminalRun run_on_terminal(const TerminalProgramRun& run);

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_TERMINAL_RUN_H_
