// Black-box tests of tolmark-scan: each row runs the built program inside a small fixture
// tree that the test builds, and compares its whole standard output, whole standard error and
// exit status. Covers every output format, walk order and skipping (.git, binary, symbolic
// links, special files, excludes, size limit), streams on standard input, partial scans,
// usage errors and a standard output that cannot be written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = TOLMARK_SCAN_BINARY;

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// tree/
//   a.txt        Aadhaar and PAN on line 1, an AWS key ID on line 2
//   a/b.txt      an e-mail address on a CRLF line ("a.txt" sorts before "a/b.txt")
//   bin.dat      a key ID after a NUL byte: binary, skipped
//   clean.txt    nothing
//   .git/config  a key ID, never read
//   link.txt     symbolic link to a.txt
//   loop         symbolic link to "." (a loop when followed)
//   pipe         a FIFO: opening it would block the test
class ScanCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = fs::temp_directory_path() / ("tolmark_scan_cli_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    const fs::path tree = root_ / "tree";
    write_file(tree / "a.txt",
               "User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F\nkey AKIAABCDEFGHIJKLMNOP here\n");
    write_file(tree / "a" / "b.txt", "mail asha@example.com\r\n");
    write_file(tree / "bin.dat", std::string("x\0AKIAABCDEFGHIJKLMNOP\n", 23));
    write_file(tree / "clean.txt", "nothing to see\n");
    write_file(tree / ".git" / "config", "AKIAABCDEFGHIJKLMNOP\n");
    fs::create_symlink("a.txt", tree / "link.txt");
    fs::create_directory_symlink(".", tree / "loop");
    ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    ASSERT_EQ(::chdir(root_.c_str()), 0);
  }
  static void TearDownTestSuite() { fs::remove_all(root_); }
  static fs::path root_;
};
fs::path ScanCliTest::root_;

struct CliCase {
  std::string name;
  std::vector<std::string> args;
  std::string stdin_text;
  std::string out;
  std::string err;
  int status;
};

const std::string kTreeText =
    "tree/a.txt:1:15: Indian Aadhaar UIDAI Number: 9876 5432 ****\n"
    "tree/a.txt:1:36: Indian Income Tax PAN Card: ABCDE1****\n"
    "tree/a.txt:2:5: AWS Access Key ID: AKIA****\n"
    "tree/a/b.txt:1:6: Customer Personal Email: asha@example****\n";

const std::string kUsageTail =
    "Usage: tolmark-scan [OPTIONS] [PATH]...\n\nFor more information, try '--help'.\n";

TEST_F(ScanCliTest, WholeOutputStatusAndErrors) {
  const std::vector<CliCase> cases = {
      {"text, walk order and skips",
       {"tree"},
       "",
       kTreeText,
       "4 findings in 2 files; 3 files scanned (114 bytes); skipped 1 binary file, 1 .git "
       "directory, 2 symbolic links, 1 special file\n",
       1},
      {"json lines",
       {"--format", "json", "-j", "1", "tree/a/b.txt", "tree/clean.txt"},
       "",
       "{\"path\":\"tree/a/b.txt\",\"line\":1,\"column\":6,\"offset\":5,\"rule_set\":\"pii\","
       "\"rule\":\"Customer Personal Email\",\"sample\":\"asha@example****\","
       "\"confidence\":\"pattern\"}\n",
       "",
       1},
      {"csv inventory",
       {"--format=csv", "tree"},
       "",
       "path,rule_set,rule,count\r\n"
       "tree/a.txt,pii,Indian Aadhaar UIDAI Number,1\r\n"
       "tree/a.txt,pii,Indian Income Tax PAN Card,1\r\n"
       "tree/a.txt,secrets,AWS Access Key ID,1\r\n"
       "tree/a/b.txt,pii,Customer Personal Email,1\r\n",
       "",
       1},
      {"nothing found",
       {"tree/clean.txt"},
       "",
       "",
       "0 findings in 0 files; 1 file scanned (15 bytes)\n",
       0},
      {"stream on standard input, sql verdict per line",
       {"--rules", "sql", "-"},
       "SELECT 1\r\nSELECT a -- x /* y */\nx OR 1=1; DROP TABLE t; --",
       "-:2:10: Comment Termination Bypass: --\n"
       "-:3:3: Stacked Tautology Injection: OR 1=1\n",
       "2 findings in 1 file; 1 file scanned (58 bytes)\n",
       1},
      {"no PATH reads piped input",
       {"--quiet"},
       "ghp_0123456789abcdefghijABCDEFGHIJ012345\n",
       "-:1:1: GitHub Personal Access Token: ghp_****\n",
       "",
       1},
      {"follow links, loop noted",
       {"--follow", "--exclude", "a", "tree"},
       "",
       "tree/a.txt:1:15: Indian Aadhaar UIDAI Number: 9876 5432 ****\n"
       "tree/a.txt:1:36: Indian Income Tax PAN Card: ABCDE1****\n"
       "tree/a.txt:2:5: AWS Access Key ID: AKIA****\n"
       "tree/link.txt:1:15: Indian Aadhaar UIDAI Number: 9876 5432 ****\n"
       "tree/link.txt:1:36: Indian Income Tax PAN Card: ABCDE1****\n"
       "tree/link.txt:2:5: AWS Access Key ID: AKIA****\n",
       "note: tree/loop: not followed: the link leads back to a directory being walked\n"
       "6 findings in 2 files; 3 files scanned (167 bytes); skipped 1 binary file, 1 .git "
       "directory, 1 link loop, 1 special file, 1 excluded\n",
       1},
      {"excludes by name and by path",
       {"--exclude", "*.txt", "--exclude=tree/a/*", "tree"},
       "",
       "",
       "0 findings in 0 files; 0 files scanned (0 bytes); skipped 1 binary file, 1 .git "
       "directory, 1 symbolic link, 1 special file, 4 excluded\n",
       0},
      {"size limit",
       {"--max-filesize", "20", "tree/a.txt", "tree/clean.txt"},
       "",
       "",
       "note: tree/a.txt: skipped: 76 bytes, larger than --max-filesize\n"
       "0 findings in 0 files; 1 file scanned (15 bytes); skipped 1 larger than --max-filesize\n",
       0},
      {"unreadable input makes the scan partial",
       {"tree/missing", "tree/a/b.txt"},
       "",
       "tree/a/b.txt:1:6: Customer Personal Email: asha@example****\n",
       "error: tree/missing: No such file or directory\n"
       "1 finding in 1 file; 1 file scanned (23 bytes); 1 input could not be read\n",
       3},
      {"unknown option with a suggestion",
       {"--rule", "pii"},
       "",
       "",
       "error: unexpected argument '--rule' found\n\n  tip: a similar argument exists: "
       "'--rules'\n\n" +
           kUsageTail,
       2},
      {"unknown rule set",
       {"--rules", "pii,cards", "tree"},
       "",
       "",
       "error: invalid value 'pii,cards' for '--rules <LIST>': unknown rule set 'cards'; "
       "expected one of pii, secrets, sql\n\n" +
           kUsageTail,
       2},
      {"bad format",
       {"--format", "xml"},
       "",
       "",
       "error: invalid value 'xml' for '--format <FORMAT>': expected one of text, json, "
       "sarif, csv\n\n" +
           kUsageTail,
       2},
      {"missing value",
       {"tree", "-j"},
       "",
       "",
       "error: a value is required for '--threads <N>' but none was supplied\n\n" + kUsageTail,
       2},
      {"zero threads",
       {"-j0", "tree"},
       "",
       "",
       "error: invalid value '0' for '--threads <N>': expected a whole number from 1 to "
       "1024\n\n" +
           kUsageTail,
       2},
      {"repeated option",
       {"--format", "json", "--format=csv"},
       "",
       "",
       "error: the argument '--format <FORMAT>' cannot be used multiple times\n\n" + kUsageTail,
       2},
      {"value given to a switch",
       {"--follow=yes"},
       "",
       "",
       "error: unexpected value 'yes' for '--follow' found\n\n" + kUsageTail,
       2},
      {"version", {"--version"}, "", "tolmark-scan 0.1.0\n", "", 0},
  };
  for (const CliCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.argv = {kProgram};
    run.argv.insert(run.argv.end(), c.args.begin(), c.args.end());
    run.stdin_text = c.stdin_text;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.out, c.out);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, c.status);
  }
}

// The same tree gives the same bytes whatever the number of threads.
TEST_F(ScanCliTest, OutputDoesNotDependOnThreads) {
  for (const char* threads : {"1", "2", "7"}) {
    SCOPED_TRACE(threads);
    ProgramRun run;
    run.argv = {kProgram, "-j", threads, "--quiet", "tree", "tree/a.txt", "tree"};
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.out, kTreeText +
                              "tree/a.txt:1:15: Indian Aadhaar UIDAI Number: 9876 5432 ****\n"
                              "tree/a.txt:1:36: Indian Income Tax PAN Card: ABCDE1****\n"
                              "tree/a.txt:2:5: AWS Access Key ID: AKIA****\n" +
                              kTreeText);
    EXPECT_EQ(result.status, 1);
  }
}

TEST_F(ScanCliTest, StdoutThatCannotBeWritten) {
  struct Case {
    std::string name;
    std::optional<std::string> stdout_path;
    bool close_stdout;
    std::string err;
  };
  const std::vector<Case> cases = {
      {"full disk", "/dev/full", false, "failed printing to stdout: No space left on device\n"},
      {"closed pipe", std::nullopt, true, "failed printing to stdout: Broken pipe\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.argv = {kProgram, "tree/a.txt"};
    run.stdout_path = c.stdout_path;
    run.close_stdout = c.close_stdout;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.err, c.err);
    EXPECT_EQ(result.status, 101);
  }
}

}  // namespace
}  // namespace tolmark::testing
