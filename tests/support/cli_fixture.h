// What the command-line tests of tolmark-scan set up around their tables of cases: a folder of
// their own to work in (temp_folder.h), the files written into it, and the check of one row's
// whole output.
#ifndef TOLMARK_TESTS_SUPPORT_CLI_FIXTURE_H_
#define TOLMARK_TESTS_SUPPORT_CLI_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_folder.h"

namespace tolmark::testing {

// Writes exactly `bytes` to `path`, making the folders above it.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

// One row of a table of runs: its name, the arguments after the program's path, and the whole
// standard output, standard error and exit status it must give.
struct CliRow {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

// Checks one row of a table: its whole standard output, whole standard error and exit status
// (the row's `out`, `err` and `status`).
template <typename Row>
void expect_whole_output(const ProgramResult& result, const Row& row) {
  EXPECT_EQ(result.out, row.out);
  EXPECT_EQ(result.err, row.err);
  EXPECT_EQ(result.status, row.status);
}

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_CLI_FIXTURE_H_
