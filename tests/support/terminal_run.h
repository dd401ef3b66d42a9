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

// One piece of standard input, and what the terminal must show before the next piece is sent
// (or the input is closed), so that a test waits for the program instead of racing it.
struct Feed {
  std::string chunk;
  std::string then_shown;  // a regular expression searched in the whole screen; empty: none
  // A quiet spell after the condition, for checks that something is NOT drawn. It only ever
  // lets the program run longer: on a loaded machine such a check sees fewer chances to fail,
  // it never fails a correct program.
  std::chrono::milliseconds then_hold{0};
};

struct TerminalProgramRun {
  std::vector<std::string> argv;  // argv[0] is also the path that is executed
  // The child's whole environment as NAME=VALUE entries (nothing is inherited).
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  bool stderr_on_terminal = false;  // otherwise standard error goes to /dev/null
  // Standard input is the terminal when unset; otherwise a pipe that gets each feed in turn,
  // waiting for what it says the terminal shows, and is then closed.
  std::optional<std::vector<Feed>> feeds;
};

struct TerminalRun {
  std::string screen;  // everything written to the terminal, in raw mode (no "\r" added)
  int status = -1;     // exit status, -1 when the program did not exit normally
};

TerminalRun run_on_terminal(const TerminalProgramRun& run);

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_TERMINAL_RUN_H_
