// Black-box tests of tolmark-scan against what a hostile tree or a careless caller gives it:
// project files inside the scanned tree (forged rule names, rules silenced without a word, a
// --redact that must not obey them), options that a mode would silently ignore, and inputs that
// cannot be read. Each row compares the whole standard output, standard error and exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = TOLMARK_SCAN_BINARY;
const std::string kUsageTail =
    "\nUsage: tolmark-scan [OPTIONS] [PATH]...\n\nFor more information, try '--help'.\n";
const std::string kIds = "UID 2345 6789 0124 PAN ABCPK4821Q\n";

// ASCII text as UTF-16LE with its byte order mark, as Windows "Unicode" text files hold it.
std::string utf16le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) out += std::string{c, '\0'};
  return out;
}

class HostileCliTest : public ::testing::Test {
 protected:
  WorkFolder folder_{"tolmark-hostile"};
  const fs::path root_ = folder_.path();
};

struct Row {
  std::string name;
  std::vector<std::pair<std::string, std::string>> writes;  // files written before the run
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int status;
};

TEST_F(HostileCliTest, ProjectFilesInTheTreeAndIgnoredOptions) {
  // A project file that silences the identifiers and hides vendor/, and one whose custom rule
  // name would move the cursor, set the window title and forge a finding line.
  const std::string silencing =
      "exclude = [\"vendor/*\"]\ndisabled_rules = [\"Aadhaar Number\", \"PAN\"]\n";
  const std::string forging =
      "[[custom_rules]]\n"
      "name = \"K\\u001b]0;owned\\u0007\\u001b[2J\\nfake.txt:1:1: nothing\"\n"
      "rule_set = \"acme\"\n"
      "pattern = \"acme_[0-9]{4}\"\n";
  const std::vector<Row> rows = {
      {"a project file in the tree says what it leaves out",
       {{"repo/.tolmark.toml", silencing}, {"repo/a.txt", kIds}, {"repo/vendor/v.txt", kIds}},
       {"repo"},
       "",
       "note: project file repo/.tolmark.toml: excludes \"vendor/*\"; disables \"Aadhaar "
       "Number\", \"PAN\"; --no-project-file ignores it\n"
       "0 findings in 0 files; 2 files scanned (100 bytes); skipped 1 excluded\n",
       0},
      {"--no-project-file reads none",
       {},
       {"--no-project-file", "-q", "repo"},
       "repo/a.txt:1:5: Aadhaar Number (validated): XXXX XXXX 0124\n"
       "repo/a.txt:1:24: PAN (validated): XXXXXX821Q\n"
       "repo/vendor/v.txt:1:5: Aadhaar Number (validated): XXXX XXXX 0124\n"
       "repo/vendor/v.txt:1:24: PAN (validated): XXXXXX821Q\n",
       "",
       1},
      {"--config /dev/null: no settings",
       {},
       {"--config", "/dev/null", "-q", "repo/vendor"},
       "repo/vendor/v.txt:1:5: Aadhaar Number (validated): XXXX XXXX 0124\n"
       "repo/vendor/v.txt:1:24: PAN (validated): XXXXXX821Q\n",
       "",
       1},
      {"--no-project-file with --config",
       {},
       {"--no-project-file", "--config", "x.toml", "repo"},
       "",
       "error: the argument '--no-project-file' cannot be used with '--config <FILE>'\n" +
           kUsageTail,
       2},
      {"--redact ignores the rule choices of a project file it was not given",
       {{".tolmark.toml", silencing}},
       {"--redact", "repo/a.txt"},
       "UID XXXX XXXX 0124 PAN XXXXXX821Q\n",
       "note: project file .tolmark.toml: --redact ignores its rules and disabled_rules (name it "
       "with --config to apply them)\n",
       0},
      {"--redact obeys a project file named with --config",
       {},
       {"--redact", "--config", ".tolmark.toml", "repo/a.txt"},
       kIds,
       "",
       0},
      {"--redact refuses --format",
       {},
       {"--redact", "--format", "json", "repo/a.txt"},
       "",
       "error: the argument '--format <FORMAT>' cannot be used with '--redact'\n" + kUsageTail,
       2},
      {"--redact refuses --write-baseline",
       {},
       {"--redact", "--write-baseline", "b.json", "repo/a.txt"},
       "",
       "error: the argument '--write-baseline <FILE>' cannot be used with '--redact'\n" +
           kUsageTail,
       2},
      {"UTF-16 text is scanned, not skipped as binary",
       {{"w/u16.txt", utf16le("x\r\nPAN ABCPK4821Q\r\n")}},
       {"--no-project-file", "w/u16.txt"},
       "w/u16.txt:2:5: PAN (validated): XXXXXX821Q\n",
       "1 finding in 1 file; 1 file scanned (40 bytes)\n",
       1},
      {"--redact writes UTF-16 back as UTF-16",
       {},
       {"--no-project-file", "--redact", "w/u16.txt"},
       utf16le("x\r\nPAN XXXXXX821Q\r\n"),
       "",
       0},
      {"a key file that every user may read gets a warning",
       {{"open.key", std::string(64, 'k')}},
       {"--no-project-file", "--fingerprint-key-file", "open.key", "w/u16.txt"},
       "w/u16.txt:2:5: PAN (validated): XXXXXX821Q\n",
       "warning: key file open.key is readable by every user; chmod o-r it\n"
       "1 finding in 1 file; 1 file scanned (40 bytes)\n",
       1},
      {"a forged custom rule name is shown escaped",
       {{"forge/.tolmark.toml", forging}, {"forge/k.txt", "key acme_1234\n"}},
       {"--rules", "acme", "forge/k.txt", "--config", "forge/.tolmark.toml"},
       "forge/k.txt:1:5: K\\x1B]0;owned\\x07\\x1B[2J\\x0Afake.txt:1:1: nothing (pattern): "
       "acme****\n",
       "1 finding in 1 file; 1 file scanned (14 bytes)\n",
       1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& [path, bytes] : row.writes) {
      write_file(root_ / path, bytes);
      fs::permissions(root_ / path, fs::perms::others_read, fs::perm_options::add);
    }
    ProgramRun run;
    run.argv = {kProgram};
    run.argv.insert(run.argv.end(), row.args.begin(), row.args.end());
    expect_whole_output(run_program(run), row);
  }
}

// Standard input that cannot be read was not scanned: the summary must not count it.
TEST_F(HostileCliTest, UnreadableStandardInputIsNotCountedAsScanned) {
  ProgramRun run;
  run.argv = {"/bin/sh", "-c", "exec \"$0\" - < \"$1\"", kProgram, root_.string()};
  const ProgramResult result = run_program(run);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "error: -: read failed: Is a directory\n"
            "0 findings in 0 files; 0 files scanned (0 bytes); 1 input could not be read\n");
  EXPECT_EQ(result.status, 3);
}

// Pipe records that are hard to read, and values whose redaction must cover them whole: what
// comes out of the program for each, from standard input.
TEST_F(HostileCliTest, HostileRecordsAndValuesFromStandardInput) {
  struct StdinRow {
    std::string name;
    std::vector<std::string> args;
    std::string in;
    std::string out;
  };
  const std::string nested =
      "{\"id\":\"deep\",\"text\":\"\",\"x\":" + std::string(100000, '[') + "\n";
  const std::vector<StdinRow> rows = {
      {"a lone surrogate and ill-formed bytes are replaced, the rest scanned, the id as written",
       {"--pipe"},
       "{\"id\":\"r\\ud800\",\"text\":\"\\udbff\xff PAN ABCPK4821Q\"}\n",
       "{\"id\":\"r\\ud800\",\"findings\":[{\"line\":1,\"column\":12,\"offset\":11,"
       "\"rule_set\":\"identifiers\",\"rule\":\"PAN\",\"sample\":\"XXXXXX821Q\","
       "\"confidence\":\"validated\"}],\"replaced\":2}\n"},
      {"an address written twice is redacted whole",
       {"--redact"},
       "mail ravi@example.inravi@example.in, a@b.coa@b.co, r.k@x.comr.k@x.com\n",
       "mail XXXX@XXXXXXX.XXXXXX@XXXXXle.in, X@X.XXX@b.co, X.X@X.XXXX.X@x.com\n"},
      {"a record nested too deep is answered, and the stream goes on",
       {"--pipe"},
       nested + "{\"id\":2,\"text\":\"\"}\n",
       "{\"id\":\"deep\",\"error\":\"the record nests more than 512 arrays and objects deep\"}\n"
       "{\"id\":2,\"findings\":[]}\n"},
  };
  for (const StdinRow& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramRun run;
    run.argv = {kProgram};
    run.argv.insert(run.argv.end(), row.args.begin(), row.args.end());
    run.stdin_text = row.in;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
  }
}

}  // namespace
}  // namespace tolmark::testing
