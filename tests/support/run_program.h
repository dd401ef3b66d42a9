// Runs a program as a child process and captures its whole standard output, standard error
// and exit status, for the black-box tests of the command line.
//
// The same tests run the Windows build under Wine (scripts/test-windows) through two variables
// of the test process: TOLMARK_PROGRAM_UNDER_TEST names the program tolmark_binary() gives, and
// TOLMARK_PROGRAM_LAUNCHER names a program that every Windows program (a path ending in ".exe")
// is started through, with the whole argv as its arguments.
#ifndef TOLMARK_TESTS_SUPPORT_RUN_PROGRAM_H_
#define TOLMARK_TESTS_SUPPORT_RUN_PROGRAM_H_

#include <optional>
#include <string>
#include <vector>

namespace tolmark::testing {

struct ProgramRun {
  std::vector<std::string> argv;  // argv[0] is also the path that is executed
  // The child's whole environment as NAME=VALUE entries (nothing is inherited), so that
  // colour and worker-count variables of the test runner never leak into a test.
  std::vector<std::string> env = {"PATH=/usr/bin:/bin"};
  // When set, standard output goes to this file instead of being captured (e.g. /dev/full).
  std::optional<std::string> stdout_path;
  bool close_stdout = false;  // stdout is a pipe whose read end is already closed
  std::string stdin_text;     // fed on standard input, then closed
};

struct ProgramResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number when killed by a signal
};

ProgramResult run_program(const ProgramRun& run);

// Path of the command-line program under test: TOLMARK_PROGRAM_UNDER_TEST, or the built one.
std::string tolmark_binary();

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_RUN_PROGRAM_H_
