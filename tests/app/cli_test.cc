// Black-box tests of the command line: each row runs the built program with a fixed
// environment and compares its whole standard output, whole standard error and exit status.
// Covers every help screen, every kind of usage error with its suggestions, help acted on
// where it stands, invalid UTF-8, styling by environment, write failures on standard output
// and the worker-count override. Accepted value forms are checked at the parser level
// (cli_parser_test.cc), since the handlers' reports are tested with the handlers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/terminal_run.h"

namespace tolmark::testing {
namespace {

// This is the whole expected standard output of the top-level help, compared byte for byte.
// Descriptions start two spaces after the longest command name, scan-secrets, so any change to a
// command's name or wording must be made here too.
const std::string kTopHelp =
    "Brisvane DPDP & Enterprise Data Tolmark (DPDP Act 2023 compliance and enterprise data "
    "protection toolkit)\n"
    "\n"
    "Usage: brisvane-tolmark [COMMAND]\n"
    "\n"
    "Commands:\n"
    "  scan-pii      Scan file or payload text for DPDP Act 2023 PII violations (Aadhaar, PAN, "
    "phone, email)\n"
    "  scan-secrets  Scan source code for leaked API keys, tokens, and private secrets\n"
    "  inspect-sql   Inspect SQL query for blind/stacked injection vectors\n"
    "  shred-demo    Run DoD 5220.22-M 7-pass secure data wipe demonstration\n"
    "  demo          Run comprehensive demo of all 10 Enterprise Data Tolmark engines\n"
    "  help          Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

// An option that takes a value has no description. "Print help" is aligned two spaces after the
// longest option form: "-t, --text <TEXT>" is 17 characters, so "-h, --help" (10) is followed by 9
// spaces.
const std::string kScanPiiHelp =
    "Scan file or payload text for DPDP Act 2023 PII violations (Aadhaar, PAN, phone, email)\n"
    "\n"
    "Usage: brisvane-tolmark scan-pii --text <TEXT>\n"
    "\n"
    "Options:\n"
    "  -t, --text <TEXT>\n"
    "  -h, --help         Print help\n";

const std::string kScanSecretsHelp =
    "Scan source code for leaked API keys, tokens, and private secrets\n"
    "\n"
    "Usage: brisvane-tolmark scan-secrets --code <CODE>\n"
    "\n"
    "Options:\n"
    "  -c, --code <CODE>\n"
    "  -h, --help         Print help\n";

// The longer "-q, --query <QUERY>" (19 characters) pushes "Print help" out to 11 spaces after "-h,
// --help".
const std::string kInspectSqlHelp =
    "Inspect SQL query for blind/stacked injection vectors\n"
    "\n"
    "Usage: brisvane-tolmark inspect-sql --query <QUERY>\n"
    "\n"
    "Options:\n"
    "  -q, --query <QUERY>\n"
    "  -h, --help           Print help\n";

// With no option that takes a value, "-h, --help" is the longest form, so its description follows
// after two spaces.
const std::string kShredDemoHelp =
    "Run DoD 5220.22-M 7-pass secure data wipe demonstration\n"
    "\n"
    "Usage: brisvane-tolmark shred-demo\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

const std::string kDemoHelp =
    "Run comprehensive demo of all 10 Enterprise Data Tolmark engines\n"
    "\n"
    "Usage: brisvane-tolmark demo\n"
    "\n"
    "Options:\n"
    "  -h, --help  Print help\n";

// The help subcommand's own help has an Arguments section and no Options section. "help -h" does
// not ask for it; that line is an unrecognized subcommand in the cases below.
const std::string kHelpHelp =
    "Print this message or the help of the given subcommand(s)\n"
    "\n"
    "Usage: brisvane-tolmark help [COMMAND]...\n"
    "\n"
    "Arguments:\n"
    "  [COMMAND]...  Print help for the subcommand(s)\n";

// This is kDemoHelp styled. Only the headings, the usage text and the option names are wrapped in
// escape sequences; the description lines are byte for byte the plain ones.
const std::string kStyledDemoHelp =
    "Run comprehensive demo of all 10 Enterprise Data Tolmark engines\n"
    "\n"
    "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mbrisvane-tolmark demo\x1b[0m\n"
    "\n"
    "\x1b[1m\x1b[4mOptions:\x1b[0m\n"
    "  \x1b[1m-h\x1b[0m, \x1b[1m--help\x1b[0m  Print help\n";

// These are the usage lines as error_text puts them after "Usage: ", each for the level the error
// belongs to.
const std::string kTopUsage = "brisvane-tolmark [COMMAND]";
const std::string kScanPiiUsage = "brisvane-tolmark scan-pii --text <TEXT>";
const std::string kScanSecretsUsage = "brisvane-tolmark scan-secrets --code <CODE>";
const std::string kInspectSqlUsage = "brisvane-tolmark inspect-sql --query <QUERY>";
const std::string kShredDemoUsage = "brisvane-tolmark shred-demo";
const std::string kDemoUsage = "brisvane-tolmark demo";

// Builds the whole expected standard error of a usage error. With an empty tip, the tip block and
// its blank line are left out: error_text("x", "", "demo") gives "error: x\n\nUsage: demo\n\nFor
// more information, try '--help'.\n".
std::string error_text(const std::string& message, const std::string& tip,
                       const std::string& usage) {
  std::string text = "error: " + message + "\n\n";
  if (!tip.empty()) text += "  tip: " + tip + "\n\n";
  return text + "Usage: " + usage + "\n\nFor more information, try '--help'.\n";
}

// One run of the program. out and err are the whole expected streams, not excerpts, and status is
// the exit status.
struct CliCase {
  const char* name;
  std::vector<std::string> args;  // after the program path
  std::string out;
  std::string err;
  int status;
};

// The plain test and the styled test both use these cases, so every case is also checked with
// forced styling. In each case exactly one stream is non-empty: standard output with status 0 for
// help, or standard error with status 2 for errors.
std::vector<CliCase> help_and_error_cases() {
  // For an unknown top-level option, the tip names the first later word that is a subcommand
  // having that option or a similar one ("--querry" gives 'inspect-sql --query'). In the --code
  // row, scan-pii lacks the option and is passed over.
  const std::string unexpected_version = "unexpected argument '--version' found";
  // Help is acted on at the first -h, even clustered as "-hx" or where --query awaits a value. A
  // bad word seen before -h is reported instead. A separate value starting with a hyphen, such as
  // "-1", is an unexpected argument.
  return {
      // Help screens.
      {"top -h", {"-h"}, kTopHelp, "", 0},
      {"top --help", {"--help"}, kTopHelp, "", 0},
      {"top help", {"help"}, kTopHelp, "", 0},
      {"scan-pii -h", {"scan-pii", "-h"}, kScanPiiHelp, "", 0},
      {"scan-pii --help", {"scan-pii", "--help"}, kScanPiiHelp, "", 0},
      {"help scan-pii", {"help", "scan-pii"}, kScanPiiHelp, "", 0},
      {"scan-secrets -h", {"scan-secrets", "-h"}, kScanSecretsHelp, "", 0},
      {"help scan-secrets", {"help", "scan-secrets"}, kScanSecretsHelp, "", 0},
      {"inspect-sql -h", {"inspect-sql", "-h"}, kInspectSqlHelp, "", 0},
      {"help inspect-sql", {"help", "inspect-sql"}, kInspectSqlHelp, "", 0},
      {"shred-demo -h", {"shred-demo", "-h"}, kShredDemoHelp, "", 0},
      {"help shred-demo", {"help", "shred-demo"}, kShredDemoHelp, "", 0},
      {"demo -h", {"demo", "-h"}, kDemoHelp, "", 0},
      {"help demo", {"help", "demo"}, kDemoHelp, "", 0},
      {"help help", {"help", "help"}, kHelpHelp, "", 0},

      // Help is acted on where it stands, whatever follows or is missing.
      {"-h before a bad word", {"-h", "--bogus"}, kTopHelp, "", 0},
      {"--help before a subcommand", {"--help", "scan-pii"}, kTopHelp, "", 0},
      {"-h clustered", {"-hx"}, kTopHelp, "", 0},
      {"-h after incomplete subcommand", {"scan-pii", "-h"}, kScanPiiHelp, "", 0},
      {"-h where a value is awaited", {"inspect-sql", "--query", "-h"}, kInspectSqlHelp, "", 0},
      {"-h after a value", {"scan-secrets", "-c", "x", "-h", "extra"}, kScanSecretsHelp, "", 0},
      {"-h before invalid UTF-8", {"scan-pii", "-h", "\xff"}, kScanPiiHelp, "", 0},
      {"bad word before -h",
       {"scan-pii", "--bogus", "-h"},
       "",
       error_text("unexpected argument '--bogus' found", "", kScanPiiUsage),
       2},

      // help with names that do not exist.
      {"help unknown",
       {"help", "nosuch"},
       "",
       error_text("unrecognized subcommand 'nosuch'", "", kTopUsage),
       2},
      {"help similar",
       {"help", "demp"},
       "",
       error_text("unrecognized subcommand 'demp'", "a similar subcommand exists: 'demo'",
                  kTopUsage),
       2},
      {"help subcommand more",
       {"help", "scan-pii", "more"},
       "",
       error_text("unrecognized subcommand 'more'", "", kScanPiiUsage),
       2},
      {"help -h", {"help", "-h"}, "", error_text("unrecognized subcommand '-h'", "", kTopUsage), 2},

      // Unrecognised subcommands and their suggestions.
      {"scan",
       {"scan"},
       "",
       error_text("unrecognized subcommand 'scan'",
                  "some similar subcommands exist: 'scan-secrets', 'scan-pii'", kTopUsage),
       2},
      {"Demo",
       {"Demo"},
       "",
       error_text("unrecognized subcommand 'Demo'", "a similar subcommand exists: 'demo'",
                  kTopUsage),
       2},
      {"no similar subcommand",
       {"frobnicate", "--text", "x"},
       "",
       error_text("unrecognized subcommand 'frobnicate'", "", kTopUsage),
       2},
      {"lone hyphen", {"-"}, "", error_text("unrecognized subcommand '-'", "", kTopUsage), 2},

      // Undefined options and surplus words.
      {"--version", {"--version"}, "", error_text(unexpected_version, "", kTopUsage), 2},
      {"mistyped --help",
       {"--hlep"},
       "",
       error_text("unexpected argument '--hlep' found", "a similar argument exists: '--help'",
                  kTopUsage),
       2},
      {"mistyped long option",
       {"scan-pii", "--txt", "a"},
       "",
       error_text("unexpected argument '--txt' found", "a similar argument exists: '--text'",
                  kScanPiiUsage),
       2},
      {"mistyped long option with value",
       {"scan-secrets", "--cod=x"},
       "",
       error_text("unexpected argument '--cod' found", "a similar argument exists: '--code'",
                  kScanSecretsUsage),
       2},
      {"option of a later subcommand",
       {"--text", "a", "scan-pii"},
       "",
       error_text("unexpected argument '--text' found", "'scan-pii --text' exists", kTopUsage),
       2},
      {"similar option of a later subcommand",
       {"--querry=1", "inspect-sql"},
       "",
       error_text("unexpected argument '--querry' found", "'inspect-sql --query' exists",
                  kTopUsage),
       2},
      {"later subcommand without the option is passed over",
       {"--code", "x", "scan-pii", "scan-secrets", "scan-secrets"},
       "",
       error_text("unexpected argument '--code' found", "'scan-secrets --code' exists", kTopUsage),
       2},
      {"option of another subcommand",
       {"scan-pii", "--code", "x"},
       "",
       error_text("unexpected argument '--code' found", "", kScanPiiUsage),
       2},
      {"unknown short option at top",
       {"-t", "a"},
       "",
       error_text("unexpected argument '-t' found", "", kTopUsage),
       2},
      {"unknown short option",
       {"demo", "-x"},
       "",
       error_text("unexpected argument '-x' found", "", kDemoUsage),
       2},
      {"--help with a value",
       {"shred-demo", "--help=yes"},
       "",
       error_text("unexpected argument '--help=yes' found", "", kShredDemoUsage),
       2},
      {"hyphen value needs =",
       {"inspect-sql", "--query", "-1"},
       "",
       error_text("unexpected argument '-1' found", "", kInspectSqlUsage),
       2},
      {"surplus word",
       {"scan-pii", "--text", "a", "b"},
       "",
       error_text("unexpected argument 'b' found", "", kScanPiiUsage),
       2},
      {"surplus word without option",
       {"shred-demo", "now"},
       "",
       error_text("unexpected argument 'now' found", "", kShredDemoUsage),
       2},
      {"subcommand word after subcommand",
       {"demo", "demo"},
       "",
       error_text("unexpected argument 'demo' found", "", kDemoUsage),
       2},
      {"word after --",
       {"--", "demo"},
       "",
       error_text("unexpected argument 'demo' found", "", kTopUsage),
       2},

      // Required options, values and repetition.
      {"scan-pii without --text",
       {"scan-pii"},
       "",
       error_text("the following required arguments were not provided:\n  --text <TEXT>", "",
                  kScanPiiUsage),
       2},
      {"scan-secrets without --code",
       {"scan-secrets"},
       "",
       error_text("the following required arguments were not provided:\n  --code <CODE>", "",
                  kScanSecretsUsage),
       2},
      {"inspect-sql without --query",
       {"inspect-sql"},
       "",
       error_text("the following required arguments were not provided:\n  --query <QUERY>", "",
                  kInspectSqlUsage),
       2},
      {"--text as last word",
       {"scan-pii", "--text"},
       "",
       error_text("a value is required for '--text <TEXT>' but none was supplied", "",
                  kScanPiiUsage),
       2},
      {"-c as last word",
       {"scan-secrets", "-c"},
       "",
       error_text("a value is required for '--code <CODE>' but none was supplied", "",
                  kScanSecretsUsage),
       2},
      {"--text twice",
       {"scan-pii", "--text", "a", "--text", "b"},
       "",
       error_text("the argument '--text <TEXT>' cannot be used multiple times", "", kScanPiiUsage),
       2},
      {"-q then --query=",
       {"inspect-sql", "-qa", "--query=b"},
       "",
       error_text("the argument '--query <QUERY>' cannot be used multiple times", "",
                  kInspectSqlUsage),
       2},
      {"--text twice, first without value",
       {"scan-pii", "--text", "--text", "b"},
       "",
       error_text("the argument '--text <TEXT>' cannot be used multiple times", "", kScanPiiUsage),
       2},

      // Words that are not UTF-8.
      {"invalid UTF-8 subcommand",
       {"\xff"},
       "",
       error_text("invalid UTF-8 was detected in one or more arguments", "", kTopUsage),
       2},
      {"invalid UTF-8 value",
       {"scan-pii", "--text", "caf\xc3"},
       "",
       error_text("invalid UTF-8 was detected in one or more arguments", "", kScanPiiUsage),
       2},
      {"surrogate in value",
       {"scan-pii", "--text=\xed\xa0\x80"},
       "",
       error_text("invalid UTF-8 was detected in one or more arguments", "", kScanPiiUsage),
       2},
      {"invalid UTF-8 after help",
       {"help", "\xc0\xaf"},
       "",
       error_text("invalid UTF-8 was detected in one or more arguments", "", kTopUsage),
       2},
  };
}

// Removes each sequence made of ESC, '[', digits and semicolons, then 'm'. These are the only
// sequences the styled texts in this file hold, so only the plain text remains. The regex is
// static, so it is built once.
std::string strip_escapes(const std::string& text) {
  static const std::regex kEscape("\x1b\\[[0-9;]*m");
  return std::regex_replace(text, kEscape, "");
}

// With no terminal on standard output, every case must come out as the plain text, on the right
// stream, with its exit status.
TEST(CliTest, HelpAndErrorsArePlainWithoutATerminal) {
  for (const CliCase& row : help_and_error_cases()) {
    SCOPED_TRACE(row.name);
    const ProgramResult result = run_cli(tolmark_binary(), row.args);
    EXPECT_EQ(result.out, row.out);
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.status, row.status);
  }
}

// Forced styling adds escape sequences around words and changes nothing else.
TEST(CliTest, ForcedStylingOnlyWrapsWords) {
  for (const CliCase& row : help_and_error_cases()) {
    SCOPED_TRACE(row.name);
    const ProgramResult result =
        run_cli(tolmark_binary(), row.args, {"PATH=/usr/bin:/bin", "CLICOLOR_FORCE=1"});
    // Help is styled on standard output and an error on standard error, so the status chooses
    // which stream must hold at least one escape sequence.
    const std::string& styled = row.status == 0 ? result.out : result.err;
    EXPECT_NE(styled.find("\x1b["), std::string::npos);
    // Removing the escapes must give back the plain text exactly, so styling may add escape
    // sequences but never changes, adds or drops other bytes.
    EXPECT_EQ(strip_escapes(result.out), row.out);
    EXPECT_EQ(strip_escapes(result.err), row.err);
    EXPECT_EQ(result.status, row.status);
  }
}

TEST(CliTest, StylingFollowsTheEnvironment) {
  // The styled error for "Demo" wraps the "error:" and "tip:" labels, the typed and the suggested
  // word, the Usage heading, the program name and '--help'. In the usage line only the program
  // name is wrapped, not [COMMAND].
  const std::string styled_error =
      "\x1b[1m\x1b[31merror:\x1b[0m unrecognized subcommand '\x1b[33mDemo\x1b[0m'\n"
      "\n"
      "  \x1b[32mtip:\x1b[0m a similar subcommand exists: '\x1b[32mdemo\x1b[0m'\n"
      "\n"
      "\x1b[1m\x1b[4mUsage:\x1b[0m \x1b[1mbrisvane-tolmark\x1b[0m [COMMAND]\n"
      "\n"
      "For more information, try '\x1b[1m--help\x1b[0m'.\n";
  const std::string plain_error = error_text("unrecognized subcommand 'Demo'",
                                             "a similar subcommand exists: 'demo'", kTopUsage);
  // The rows show the rules. A non-empty NO_COLOR turns styling off even with CLICOLOR_FORCE=1,
  // and an empty NO_COLOR counts as unset. CLICOLOR_FORCE=0 forces nothing, and TERM=dumb does not
  // stop forced styling. CLICOLOR=1 alone does not style output that is not a terminal.
  struct Row {
    const char* name;
    std::vector<std::string> env;
    bool styled;
  } rows[] = {
      {"nothing set", {}, false},
      {"CLICOLOR_FORCE=1", {"CLICOLOR_FORCE=1"}, true},
      {"CLICOLOR_FORCE=1 with TERM=dumb", {"CLICOLOR_FORCE=1", "TERM=dumb"}, true},
      {"NO_COLOR wins over CLICOLOR_FORCE", {"NO_COLOR=1", "CLICOLOR_FORCE=1"}, false},
      {"empty NO_COLOR is unset", {"NO_COLOR=", "CLICOLOR_FORCE=1"}, true},
      {"CLICOLOR_FORCE=0", {"CLICOLOR_FORCE=0"}, false},
      {"CLICOLOR=1 is no terminal", {"CLICOLOR=1", "TERM=xterm-256color"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // Starts from kPlainEnv and adds the row's variables, so each row differs from that baseline
    // only by what it names.
    std::vector<std::string> env = kPlainEnv;
    env.insert(env.end(), row.env.begin(), row.env.end());
    // Each row checks a help screen on standard output and an error on standard error, so both
    // streams must follow the same rule.
    const ProgramResult help = run_cli(tolmark_binary(), {"demo", "--help"}, env);
    EXPECT_EQ(help.out, row.styled ? kStyledDemoHelp : kDemoHelp);
    EXPECT_EQ(help.status, 0);
    const ProgramResult error = run_cli(tolmark_binary(), {"Demo"}, env);
    EXPECT_EQ(error.out, "");
    EXPECT_EQ(error.err, row.styled ? styled_error : plain_error);
    EXPECT_EQ(error.status, 2);
  }
}

// On a terminal, styling is on when TERM names a terminal. It is off for TERM=dumb, and off with
// no TERM unless CLICOLOR=1. CLICOLOR=0 or NO_COLOR turns it off even with TERM=xterm.
TEST(CliTest, StylingOnATerminal) {
  struct Row {
    const char* name;
    std::vector<std::string> env;
    bool styled;
  } rows[] = {
      {"TERM names the terminal", {"TERM=xterm-256color"}, true},
      {"TERM=dumb", {"TERM=dumb"}, false},
      {"no TERM", {}, false},
      {"no TERM, CLICOLOR=1", {"CLICOLOR=1"}, true},
      {"CLICOLOR=0", {"TERM=xterm", "CLICOLOR=0"}, false},
      {"NO_COLOR", {"TERM=xterm", "NO_COLOR=1"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TerminalProgramRun run;
    run.argv = {tolmark_binary(), "demo", "-h"};
    run.env.insert(run.env.end(), row.env.begin(), row.env.end());
    // screen is what the terminal received, so the whole help text is compared, styled or plain as
    // the row says.
    EXPECT_EQ(run_on_terminal(run).screen, row.styled ? kStyledDemoHelp : kDemoHelp);
  }
}

// The program is named in usage lines by the last path component it was started under.
TEST(CliTest, UsageNamesTheProgramAsTyped) {
  // mkdtemp replaces the XXXXXX in place. The link named tolmark.exe becomes the program's first
  // word, so the usage line must read "tolmark.exe scan-pii ..." rather than the binary's own file
  // name.
  char pattern[] = "/tmp/tolmark-cli-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path dir(pattern);
  const std::filesystem::path link = dir / "tolmark.exe";
  std::filesystem::create_symlink(tolmark_binary(), link);
  ProgramRun run;
  run.argv = {link.string(), "scan-pii"};
  const ProgramResult result = run_program(run);
  // The directory is removed before the checks. remove_all deletes the link itself, not the binary
  // it points to.
  std::filesystem::remove_all(dir);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            error_text("the following required arguments were not provided:\n  --text <TEXT>", "",
                       "tolmark.exe scan-pii --text <TEXT>"));
  EXPECT_EQ(result.status, 2);
}

// Dispatch: no subcommand at all runs the same handler as `demo`.
TEST(CliTest, EmptyCommandLineRunsTheDemonstration) {
  // EXPECT_NE keeps the comparison from passing on two empty outputs. The bare run must then print
  // exactly what demo prints, on both streams, with the same status.
  const ProgramResult bare = run_cli(tolmark_binary(), {});
  const ProgramResult demo = run_cli(tolmark_binary(), {"demo"});
  EXPECT_NE(bare.out, "");
  EXPECT_EQ(bare.out, demo.out);
  EXPECT_EQ(bare.err, demo.err);
  EXPECT_EQ(bare.status, demo.status);
}

// A failed write to standard output, whether to a full device (/dev/full) or a closed pipe, ends
// the run with status 101. It also writes one "failed printing to stdout:" line with the system's
// reason to standard error, for help and for a report alike.
TEST(CliTest, UnwritableStdoutIsAFatalFault) {
  struct Row {
    const char* name;
    std::vector<std::string> args;
    std::optional<std::string> stdout_path;
    bool close_stdout;
    std::string err;
  } rows[] = {
      {"help to /dev/full",
       {"--help"},
       "/dev/full",
       false,
       "failed printing to stdout: No space left on device\n"},
      {"report to /dev/full",
       {"shred-demo"},
       "/dev/full",
       false,
       "failed printing to stdout: No space left on device\n"},
      {"help to a closed pipe",
       {"help", "scan-pii"},
       std::nullopt,
       true,
       "failed printing to stdout: Broken pipe\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramRun run;
    run.argv = {tolmark_binary()};
    run.argv.insert(run.argv.end(), row.args.begin(), row.args.end());
    // stdout_path and close_stdout choose how standard output fails. The closed row expects the
    // broken-pipe message.
    run.stdout_path = row.stdout_path;
    run.close_stdout = row.close_stdout;
    const ProgramResult result = run_program(run);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.status, 101);
  }
}

// TOLMARK_WORKER_THREADS is checked even for --help, before any output. Anything but a positive
// whole number gives the message, no help and status 101: zero, a sign, blanks, trailing text, the
// empty string, or a value too large to hold.
TEST(CliTest, WorkerCountOverride) {
  // The rejected value is quoted as given, except that the escape byte is printed as '?', as the
  // escape row expects.
  const std::string message = "TOLMARK_WORKER_THREADS must be a positive whole number, got ";
  struct Row {
    const char* value;
    std::string err;  // empty: the run goes on normally
  } rows[] = {
      {"0", message + "'0'\n"},
      {"abc", message + "'abc'\n"},
      {"-1", message + "'-1'\n"},
      {"", message + "''\n"},
      {"2x", message + "'2x'\n"},
      {" 2", message + "' 2'\n"},
      {"\x1b[31m", message + "'?[31m'\n"},
      {"99999999999999999999999", message + "'99999999999999999999999'\n"},
      {"1", ""},
      {"3", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    const ProgramResult result =
        run_cli(tolmark_binary(), {"--help"},
                {"PATH=/usr/bin:/bin", std::string("TOLMARK_WORKER_THREADS=") + row.value});
    // An empty err marks a value that must be accepted; then the normal top-level help and status
    // 0 are expected.
    EXPECT_EQ(result.out, row.err.empty() ? kTopHelp : "");
    EXPECT_EQ(result.err, row.err);
    EXPECT_EQ(result.status, row.err.empty() ? 0 : 101);
  }
}

}  // namespace
}  // namespace tolmark::testing
