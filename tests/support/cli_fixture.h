// What the command-line tests of tolmark-scan set up around their tables of cases: a folder of
// their own to work in, the files written into it, and the check of one row's whole output.
#ifndef TOLMARK_TESTS_SUPPORT_CLI_FIXTURE_H_
#define TOLMARK_TESTS_SUPPORT_CLI_FIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/run_program.h"

namespace tolmark::testing {

// A fresh folder under the system's temporary folder (made by mkdtemp, so two runs of a test
// program at once never share one), the working directory while it lives; removed with
// everything in it when it goes, after leaving it for "/".
class WorkFolder {
 public:
  // `prefix` names the folder: "{temporary folder}/{prefix}-XXXXXX".
  explicit WorkFolder(std::string_view prefix);
  ~WorkFolder();
  WorkFolder(const WorkFolder&) = delete;
  WorkFolder& operator=(const WorkFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Writes exactly `bytes` to `path`, making the folders above it.
void write_file(const std::filesystem::path& path, std::string_view bytes);
// The whole file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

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
