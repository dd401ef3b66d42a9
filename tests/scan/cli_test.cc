// Black-box tests of tolmark-scan: each row runs the built program inside a small fixture
// tree that the test builds, and compares its whole standard output, whole standard error and
// exit status. Covers every output format, walk order and skipping (.git, binary, symbolic
// links, special files, excludes, size limit), streams on standard input, partial scans,
// usage errors and a standard output that cannot be written.
//
// The same rows run against tolmark-scan.exe under Wine (scripts/test-windows) when
// TOLMARK_SCAN_UNDER_TEST names it; rows that need what Windows does not have are skipped there,
// each with its reason.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"
#include "tests/support/terminal_run.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = program_under_test("TOLMARK_SCAN_UNDER_TEST", TOLMARK_SCAN_BINARY);
const bool kWindowsProgram = kProgram.ends_with(".exe");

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
    folder_ = std::make_unique<WorkFolder>("tolmark-scan-cli");
    root_ = folder_->path();
    const fs::path tree = root_ / "tree";
    write_file(tree / "a.txt",
               "User Aadhaar: 9876 5432 1098, PAN: ABCDE1234F\nkey AKIAABCDEFGHIJKLMNOP here\n");
    write_file(tree / "a" / "b.txt", "mail asha@example.com\r\n");
    write_file(tree / "bin.dat", std::string("x\0AKIAABCDEFGHIJKLMNOP\n", 23));
    write_file(tree / "clean.txt", "nothing to see\n");
    write_file(tree / ".git" / "config", "AKIAABCDEFGHIJKLMNOP\n");
    // Wine shows a POSIX symbolic link as the file it leads to, and would block on the FIFO.
    if (!kWindowsProgram) {
      fs::create_symlink("a.txt", tree / "link.txt");
      fs::create_directory_symlink(".", tree / "loop");
      ASSERT_EQ(::mkfifo((tree / "pipe").c_str(), 0600), 0);
    }
  }
  static void TearDownTestSuite() { folder_.reset(); }
  static inline std::unique_ptr<WorkFolder> folder_;
  static inline fs::path root_;
};

struct CliCase {
  std::string name;
  std::vector<std::string> args;
  std::string stdin_text;
  std::string out;
  std::string err;
  int status;
  std::string not_on_windows = "";  // why the row cannot hold for the Windows program
};

const std::string kTreeText =
    "tree/a.txt:1:15: Indian Aadhaar UIDAI Number (pattern): 9876 5432 ****\n"
    "tree/a.txt:1:36: Indian Income Tax PAN Card (pattern): ABCDE1****\n"
    "tree/a.txt:2:5: AWS Access Key ID (validated): AKIA****\n"
    "tree/a/b.txt:1:6: Customer Personal Email (pattern): asha@example****\n";

const std::string kNeedsLinksAndFifo =
    "the tree's symbolic links and FIFO are not made for the Windows program";

// The process's name, "tolmark-scan" and a line feed, is 13 bytes in /proc/self/comm.
const std::string kNoProc = "no /proc on Windows";

const std::string kUsageTail =
    "Usage: tolmark-scan [OPTIONS] [PATH]...\n\nFor more information, try '--help'.\n";

TEST_F(ScanCliTest, WholeOutputStatusAndErrors) {
  const std::vector<CliCase> cases = {
      {"text, walk order and skips",
       {"--rules", "pii,secrets", "tree"},
       "",
       kTreeText,
       "4 findings in 2 files; 3 files scanned (114 bytes); skipped 1 binary file, 1 .git "
       "directory, 2 symbolic links, 1 special file\n",
       1,
       kNeedsLinksAndFifo},
      {"json lines",
       {"--rules", "pii,secrets", "--format", "json", "-j", "1", "tree/a/b.txt", "tree/clean.txt"},
       "",
       "{\"path\":\"tree/a/b.txt\",\"line\":1,\"column\":6,\"offset\":5,\"rule_set\":\"pii\","
       "\"rule\":\"Customer Personal Email\",\"sample\":\"asha@example****\","
       "\"confidence\":\"pattern\"}\n",
       "",
       1},
      {"csv inventory",
       {"--rules", "pii,secrets", "--format=csv", "tree"},
       "",
       "path,rule_set,rule,confidence,count\r\n"
       "tree/a.txt,pii,Indian Aadhaar UIDAI Number,pattern,1\r\n"
       "tree/a.txt,pii,Indian Income Tax PAN Card,pattern,1\r\n"
       "tree/a.txt,secrets,AWS Access Key ID,validated,1\r\n"
       "tree/a/b.txt,pii,Customer Personal Email,pattern,1\r\n",
       "",
       1},
      {"nothing found",
       {"tree/clean.txt"},
       "",
       "",
       "0 findings in 0 files; 1 file scanned (15 bytes)\n",
       0},
      // A regular file is read up to the size it had when opened; a size of 0 says nothing.
      // The first read also serves the archive sniff, unless archives are not looked for.
      {"a file whose size the system does not know is read to its end",
       {"/proc/self/comm"},
       "",
       "",
       "0 findings in 0 files; 1 file scanned (13 bytes)\n",
       0,
       kNoProc},
      {"the same without the archive sniff",
       {"--no-archives", "/proc/self/comm"},
       "",
       "",
       "0 findings in 0 files; 1 file scanned (13 bytes)\n",
       0,
       kNoProc},
      {"stream on standard input, sql verdict per line",
       {"--rules", "sql", "-"},
       "SELECT 1\r\nSELECT a -- x /* y */\nx OR 1=1; DROP TABLE t; --",
       "-:2:10: Comment Termination Bypass (pattern): --\n"
       "-:3:3: Stacked Tautology Injection (pattern): OR 1=1\n",
       "2 findings in 1 file; 1 file scanned (58 bytes)\n",
       1},
      {"no PATH reads piped input",
       {"--quiet"},
       "ghp_Qm5vYyU1yJ3cKpXfN8sWtHa0LrZe7D1Gb3Mk\n",
       "-:1:1: GitHub Personal Access Token (pattern): ghp_****\n",
       "",
       1},
      // The secrets catalogue's confidences: a generic value is low, a documentation example a
      // placeholder (shown only when asked for), a key ID in the base32 alphabet validated;
      // findings come rule by rule in table order.
      {"secrets catalogue: low findings by default",
       {"--quiet", "--rules", "secrets", "-"},
       "cfg: password = \"Tq8vRz2LmXw4\" k = AKIAXXXXXXXXXXXXXXXX b = AKIAJ7Q3ZX5WV2RT4PLM\n",
       "-:1:61: AWS Access Key ID (validated): AKIA****\n"
       "-:1:18: Generic Password Assignment (low): Tq8v****\n",
       "",
       1},
      {"--min-confidence pattern leaves out low findings",
       {"--quiet", "--rules", "secrets", "--min-confidence", "pattern", "-"},
       "cfg: password = \"Tq8vRz2LmXw4\" k = AKIAXXXXXXXXXXXXXXXX b = AKIAJ7Q3ZX5WV2RT4PLM\n",
       "-:1:61: AWS Access Key ID (validated): AKIA****\n",
       "",
       1},
      {"--show-placeholders shows documentation examples",
       {"--quiet", "--rules", "secrets", "--show-placeholders", "-"},
       "cfg: password = \"Tq8vRz2LmXw4\" k = AKIAXXXXXXXXXXXXXXXX b = AKIAJ7Q3ZX5WV2RT4PLM\n",
       "-:1:36: AWS Access Key ID (placeholder): AKIA****\n"
       "-:1:61: AWS Access Key ID (validated): AKIA****\n"
       "-:1:18: Generic Password Assignment (low): Tq8v****\n",
       "",
       1},
      {"follow links, loop noted",
       {"--rules", "pii,secrets", "--follow", "--exclude", "a", "tree"},
       "",
       "tree/a.txt:1:15: Indian Aadhaar UIDAI Number (pattern): 9876 5432 ****\n"
       "tree/a.txt:1:36: Indian Income Tax PAN Card (pattern): ABCDE1****\n"
       "tree/a.txt:2:5: AWS Access Key ID (validated): AKIA****\n"
       "tree/link.txt:1:15: Indian Aadhaar UIDAI Number (pattern): 9876 5432 ****\n"
       "tree/link.txt:1:36: Indian Income Tax PAN Card (pattern): ABCDE1****\n"
       "tree/link.txt:2:5: AWS Access Key ID (validated): AKIA****\n",
       "note: tree/loop: not followed: the link leads back to a directory being walked\n"
       "6 findings in 2 files; 3 files scanned (167 bytes); skipped 1 binary file, 1 .git "
       "directory, 1 link loop, 1 special file, 1 excluded\n",
       1,
       kNeedsLinksAndFifo},
      {"excludes by name and by path",
       {"--exclude", "*.txt", "--exclude=tree/a/*", "tree"},
       "",
       "",
       "0 findings in 0 files; 0 files scanned (0 bytes); skipped 1 binary file, 1 .git "
       "directory, 1 symbolic link, 1 special file, 4 excluded\n",
       0,
       kNeedsLinksAndFifo},
      {"exclude classes and wildcards, the summary left out",
       {"--quiet", "--rules=pii,secrets", "--exclude", "[!b]*.t?t", "tree"},
       "",
       "tree/a/b.txt:1:6: Customer Personal Email (pattern): asha@example****\n",
       "",
       1},
      {"size limit",
       {"--max-filesize", "20", "tree/a.txt", "tree/clean.txt"},
       "",
       "",
       "note: tree/a.txt: skipped: 76 bytes, larger than --max-filesize\n"
       "0 findings in 0 files; 1 file scanned (15 bytes); skipped 1 larger than --max-filesize\n",
       0},
      {"unreadable input makes the scan partial",
       {"--rules", "pii,secrets", "tree/missing", "tree/a/b.txt"},
       "",
       "tree/a/b.txt:1:6: Customer Personal Email (pattern): asha@example****\n",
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
       "expected one of identifiers, pii, secrets, sql\n\n" +
           kUsageTail,
       2},
      {"bad format",
       {"--format", "xml"},
       "",
       "",
       "error: invalid value 'xml' for '--format <FORMAT>': expected one of text, json, "
       "sarif, csv, html, xlsx\n\n" +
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
    if (kWindowsProgram && !c.not_on_windows.empty()) {
      std::cout << "skipped on Windows: " << c.name << ": " << c.not_on_windows << "\n";
      continue;
    }
    const ProgramResult result = run_cli(kProgram, c.args, kPlainEnv, c.stdin_text);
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
    run.argv = {kProgram, "-j",         threads, "--quiet", "--rules=pii,secrets",
                "tree",   "tree/a.txt", "tree"};
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.out,
              kTreeText +
                  "tree/a.txt:1:15: Indian Aadhaar UIDAI Number (pattern): 9876 5432 ****\n"
                  "tree/a.txt:1:36: Indian Income Tax PAN Card (pattern): ABCDE1****\n"
                  "tree/a.txt:2:5: AWS Access Key ID (validated): AKIA****\n" +
                  kTreeText);
    EXPECT_EQ(result.status, 1);
  }
}

// Many small files are scanned in batches, each thread walking its own: whatever thread
// finishes first, findings, the binary file's skip, the missing path's error and the summary
// come out as with one thread. Every tenth file is large (300 KiB), so that batches take
// different times and finish out of order.
TEST_F(ScanCliTest, BatchesKeepWalkOrder) {
  std::string findings;
  std::uint64_t bytes = 0;
  for (int i = 0; i < 100; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "many/f%03d.txt", i);
    std::string text = "mail asha@example.com\n";
    if (i % 10 == 0) text += std::string(300 * 1024, 'x') + "\n";
    write_file(root_ / name, text);
    bytes += text.size();
    findings += std::string(name) + ":1:6: Customer Personal Email (pattern): asha@example****\n";
    if (i == 50) write_file(root_ / "many" / "f050.zz.dat", std::string("\0binary", 7));
  }
  for (const char* threads : {"1", "2", "3"}) {
    SCOPED_TRACE(threads);
    const ProgramResult result =
        run_cli(kProgram, {"-j", threads, "--rules=pii,secrets", "many", "missing", "many"});
    EXPECT_EQ(result.out, findings + findings);
    EXPECT_EQ(result.err,
              "error: missing: No such file or directory\n200 findings in 200 files; "
              "200 files scanned (" +
                  std::to_string(2 * bytes) +
                  " bytes); skipped 2 binary files; 1 input could not be read\n");
    EXPECT_EQ(result.status, 3);
  }
}

// Each thread hands its findings over in parcels: many small inputs in one, a large input's
// findings in several (by bytes, or by count where the format prints them in order: CSV). The
// last directory holds larger files after many small ones, which the walk takes for small: a
// thread with nothing left to walk takes those the other has not begun. Whatever the format and
// the threads, the output is the one thread's, byte for byte.
TEST_F(ScanCliTest, ParcelsKeepEveryFormatAsWithOneThread) {
  std::uint64_t findings = 0;
  std::uint64_t bytes = 0;
  const auto write_mails = [&](const std::string& name, int lines) {
    std::string text;
    for (int line = 0; line < lines; ++line)
      text += "mail asha" + std::to_string(line) + "@example.com\n";
    findings += static_cast<std::uint64_t>(lines);
    bytes += text.size();
    write_file(root_ / "parcels" / name, text);
  };
  for (int i = 0; i < 60; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "f%02d.txt", i);
    write_mails(name, i % 7 == 3 ? 2000 : 1);  // a few inputs of many findings
  }
  for (int i = 0; i < 6; ++i) write_mails("z/large" + std::to_string(i) + ".txt", 5000);
  write_file(root_ / "parcels" / "f30.bin", std::string("\0binary", 7));
  for (const char* format : {"text", "json", "csv", "sarif"}) {
    SCOPED_TRACE(format);
    const ProgramResult one =
        run_cli(kProgram, {"-j", "1", "--format", format, "--rules=pii", "parcels", "missing"});
    // The summary, with text only, says what every format holds.
    const std::string summary = std::to_string(findings) + " findings in 66 files; 66 files " +
                                "scanned (" + std::to_string(bytes) +
                                " bytes); skipped 1 binary file; 1 input could not be read\n";
    EXPECT_EQ(one.err, "error: missing: No such file or directory\n" +
                           (std::string(format) == "text" ? summary : ""));
    EXPECT_EQ(one.status, 3);
    for (const char* threads : {"2", "3"}) {
      SCOPED_TRACE(threads);
      const ProgramResult many = run_cli(
          kProgram, {"-j", threads, "--format", format, "--rules=pii", "parcels", "missing"});
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
      EXPECT_EQ(many.status, one.status);
    }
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

// tolmark-scan with standard output and standard error on one pseudo-terminal, as a user's
// shell starts it.
TerminalRun scan_on_terminal(const std::vector<std::string>& args,
                             std::optional<std::vector<Feed>> feeds) {
  TerminalProgramRun run;
  run.argv = {kProgram};
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.env = {"TERM=xterm"};
  run.stderr_on_terminal = true;
  run.feeds = std::move(feeds);
  return run_on_terminal(run);
}

// On a terminal: findings are styled, the progress line is drawn while the scan runs and
// erased before a finding or the summary is written; --quiet draws none; and no PATH with a
// terminal on standard input is a usage error.
TEST_F(ScanCliTest, OnATerminal) {
  const std::string finding =
      "\x1b[1m-\x1b[0m:1:6: \x1b[33mCustomer Personal Email\x1b[0m (pattern): asha@example****\n";
  const std::string second =
      "\x1b[1m-\x1b[0m:2:1: \x1b[33mIndian Income Tax PAN Card\x1b[0m (pattern): ABCDE1****\n";
  const std::string erase = "\r\x1b[K";

  // The second line is sent only once a progress line is on the screen, so the scan is still
  // reading its input when it draws one, whatever the machine's load.
  const TerminalRun slow = scan_on_terminal(
      {"--rules=pii,secrets", "-"},
      std::vector<Feed>{{"mail asha@example.com\n", "\r\x1b\\[K0 files, 0\\.0 MiB, "},
                        {"ABCDE1234F\n", ""}});
  EXPECT_EQ(slow.status, 1);
  // Every progress line is erased by the next one, or before the next line of text.
  const std::regex drawn("\r\x1b\\[K[^\r\n]*\r\x1b\\[K");
  std::string rest = slow.screen;
  for (std::string before; before != rest;) {
    before = rest;
    rest = std::regex_replace(rest, drawn, erase, std::regex_constants::format_first_only);
  }
  rest = std::regex_replace(rest, std::regex("\r\x1b\\[K"), "");
  EXPECT_EQ(rest, finding + second + "2 findings in 1 file; 1 file scanned (33 bytes)\n");

  // With --quiet the finding is waited for, then the input stays open for a few of the
  // progress line's ticks (ten a second) before it is closed.
  const TerminalRun quiet =
      scan_on_terminal({"--quiet", "--rules=pii,secrets", "-"},
                       std::vector<Feed>{{"mail asha@example.com\n", "asha@example\\*\\*\\*\\*\n",
                                          std::chrono::milliseconds(300)}});
  EXPECT_EQ(quiet.screen, finding);
  EXPECT_EQ(quiet.status, 1);

  const TerminalRun no_path = scan_on_terminal({}, std::nullopt);
  EXPECT_EQ(no_path.screen,
            "\x1b[1m\x1b[31merror:\x1b[0m no PATH given and standard input is a terminal\n\n"
            "  \x1b[32mtip:\x1b[0m name files or directories to scan, or pipe text in\n\n"
            "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mtolmark-scan\x1b[0m [OPTIONS] [PATH]...\n\n"
            "For more information, try '\x1b[1m--help\x1b[0m'.\n");
  EXPECT_EQ(no_path.status, 2);
}

// --db where the build has database support, and where it has none (the Windows program): a
// usage error that says so.
TEST_F(ScanCliTest, DatabaseSupportOfTheBuild) {
  ProgramRun run;
  run.argv = {kProgram, "--db", "sqlite://missing.db"};
  const ProgramResult result = run_program(run);
  if (kWindowsProgram) {
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "error: invalid value 'sqlite://missing.db' for '--db <URL>': this build of "
              "tolmark-scan has no database support\n\n" +
                  kUsageTail);
    EXPECT_EQ(result.status, 2);
  } else {
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err,
              "error: sqlite://missing.db: cannot open the database file: unable to open "
              "database file\n0 column verdicts in 0 tables of 0 databases; 1 database or table "
              "could not be read\n");
    EXPECT_EQ(result.status, 3);
  }
}

}  // namespace
}  // namespace tolmark::testing
