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

// The environment of a plain run: no colour or worker-count variable, nothing of the test
// runner's own environment.
inline const std::vector<std::string> kPlainEnv = {"PATH=/usr/bin:/bin"};

struct ProgramRun {
  std::vector<std::string> argv;  // argv[0] is also the path that is executed
  // The child's whole environment as NAME=VALUE entries (nothing is inherited), so that
  // colour and worker-count variables of the test runner never leak into a test.
  std::vector<std::string> env = kPlainEnv;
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

// `program` run with `args` after its path, in the whole environment `env`, with `stdin_text`
// on standard input.
ProgramResult run_cli(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = kPlainEnv,
                      const std::string& stdin_text = "");

// The program a command-line test runs: the path in the environment variable `variable` when it
// is set and not empty (scripts/test-windows names the Windows build there), else `built`.
std::string program_under_test(const char* variable, const std::string& built);

// Path of brisvane-tolmark under test: TOLMARK_PROGRAM_UNDER_TEST, or the built one.
std::string tolmark_binary();

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_RUN_PROGRAM_H_
