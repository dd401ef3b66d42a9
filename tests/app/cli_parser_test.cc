// The parser's typed results: which command and value each accepted command line gives,
// which level a help request names, and which error with which suggestions a bad line gives.
// The rendered texts are compared byte for byte by cli_test.cc through the built program.
#include "app/cli_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmark::app {
namespace {

// Keeps the rows short. The tests check which alternative the returned ParsedLine holds: Cli for
// an accepted line, HelpRequest for a help request, UsageError for a bad line.
ParsedLine parse(const std::vector<std::string>& words) { return parse_words(words); }

// Looks the row up in the parser's own subcommand table. The EXPECT_NE failure carries the name,
// so a row missing from the table is reported by that name.
const Command& subcommand_entry(std::string_view name) {
  const Command* found = find_subcommand(name);
  EXPECT_NE(found, nullptr) << name;
  return *found;
}

// The command line that chose the row `name` with option value `value`.
Cli chose(std::string_view name, std::string value = {}) {
  // The value defaults to empty, so the rows for subcommands without an option, such as demo, need
  // only the name.
  return Cli{&subcommand_entry(name), std::move(value)};
}

// Each row is a whole word list and the Cli it must give. The empty list and a lone "--" both give
// a default Cli, with no subcommand chosen. A value starting with a hyphen is taken only when
// attached: "--query=-1", "-q=-1" and "-q-1" all give "-1", while a separate "-1" is an error row
// below.
TEST(CliParserTest, AcceptedCommandLines) {
  struct Row {
    std::vector<std::string> words;
    Cli expected;
  } rows[] = {
      {{}, Cli{}},
      {{"demo"}, chose("demo")},
      {{"shred-demo"}, chose("shred-demo")},
      {{"--"}, Cli{}},
      // Every value form of every option.
      {{"scan-pii", "--text", "abc"}, chose("scan-pii", "abc")},
      {{"scan-pii", "--text=abc"}, chose("scan-pii", "abc")},
      {{"scan-pii", "-t", "abc"}, chose("scan-pii", "abc")},
      {{"scan-pii", "-tabc"}, chose("scan-pii", "abc")},
      {{"scan-pii", "-t=abc"}, chose("scan-pii", "abc")},
      {{"scan-secrets", "--code", "x = 1"}, chose("scan-secrets", "x = 1")},
      {{"scan-secrets", "-cx"}, chose("scan-secrets", "x")},
      {{"inspect-sql", "-q", "SELECT 1"}, chose("inspect-sql", "SELECT 1")},
      {{"inspect-sql", "--query=-1"}, chose("inspect-sql", "-1")},
      {{"inspect-sql", "-q=-1"}, chose("inspect-sql", "-1")},
      {{"inspect-sql", "-q-1"}, chose("inspect-sql", "-1")},
      // Values are taken unchanged: empty, blanks, '=' inside, non-ASCII, a lone hyphen.
      {{"scan-pii", "--text", ""}, chose("scan-pii", "")},
      {{"scan-pii", "--text="}, chose("scan-pii", "")},
      {{"scan-pii", "-t="}, chose("scan-pii", "")},
      {{"scan-pii", "--text", "  a b  "}, chose("scan-pii", "  a b  ")},
      {{"scan-pii", "--text=a=b"}, chose("scan-pii", "a=b")},
      {{"scan-pii", "-t==b"}, chose("scan-pii", "=b")},
      {{"scan-pii", "--text", "आधार 9876"}, chose("scan-pii", "आधार 9876")},
      {{"scan-pii", "--text", "-"}, chose("scan-pii", "-")},
      {{"scan-pii", "--text", "--", "-x"}, chose("scan-pii", "-x")},
  };
  for (const Row& row : rows) {
    std::string trace;
    // The brackets keep empty and blank words visible in a failure: {"scan-pii", "--text", ""} is
    // traced as "[scan-pii][--text][]".
    for (const std::string& word : row.words) trace += "[" + word + "]";
    SCOPED_TRACE(trace);
    const ParsedLine line = parse(row.words);
    // An ASSERT inside the loop ends the whole test at the first row that is not a Cli, so the
    // std::get below never meets the wrong alternative.
    ASSERT_TRUE(std::holds_alternative<Cli>(line));
    EXPECT_EQ(std::get<Cli>(line), row.expected);
  }
  // "--" makes later words plain, so "--text" after it is a surplus word, not the option.
  const ParsedLine surplus = parse({"scan-pii", "--", "--text"});
  // The error names the first leftover word exactly as typed, so the word is the literal "--text".
  ASSERT_TRUE(std::holds_alternative<UsageError>(surplus));
  EXPECT_EQ(std::get<UsageError>(surplus).kind, UsageError::Kind::kUnexpectedArgument);
  EXPECT_EQ(std::get<UsageError>(surplus).word, "--text");
}

// Help is acted on at the first -h or --help, whatever follows it: an unknown name after top-level
// --help, a bogus option after inspect-sql's help, or a "-h" where --text awaits its value. "help
// NAME" names that subcommand's level, and "help help" names a level of its own.
TEST(CliParserTest, HelpRequestsNameTheirLevel) {
  struct Row {
    std::vector<std::string> words;
    Level level;
  } rows[] = {
      {{"-h"}, Level::top()},
      {{"help"}, Level::top()},
      {{"--help", "nosuch"}, Level::top()},
      {{"scan-pii", "-h"}, Level::of(subcommand_entry("scan-pii"))},
      {{"scan-pii", "--text", "-h"}, Level::of(subcommand_entry("scan-pii"))},
      {{"inspect-sql", "--query=x", "--help", "--bogus"},
       Level::of(subcommand_entry("inspect-sql"))},
      {{"help", "demo"}, Level::of(subcommand_entry("demo"))},
      {{"help", "help"}, Level::help_subcommand()},
  };
  for (const Row& row : rows) {
    // Every row has at least one word, so words[0] always exists. The trace shows at most the
    // first two words.
    SCOPED_TRACE(row.words[0] + (row.words.size() > 1 ? " " + row.words[1] : ""));
    const ParsedLine line = parse(row.words);
    ASSERT_TRUE(std::holds_alternative<HelpRequest>(line));
    EXPECT_EQ(std::get<HelpRequest>(line).level, row.level);
  }
}

TEST(CliParserTest, ErrorsCarryKindLevelAndSuggestions) {
  using Kind = UsageError::Kind;
  // For kMissingValue and kRepeatedOption, the word is the option's display form "--text <TEXT>"
  // even when "-t" was typed. For kMissingRequired and kInvalidUtf8 the word is empty.
  // suggested_subcommand is filled only in the "later subcommand" row, where demo is passed over
  // and inspect-sql is named. The short form "-q" gets no suggestion.
  struct Row {
    const char* name;
    std::vector<std::string> words;
    Kind kind;
    Level level;
    std::string word;
    std::vector<std::string> suggestions;
    std::string suggested_subcommand;
  } rows[] = {
      {"scan",
       {"scan"},
       Kind::kUnrecognizedSubcommand,
       Level::top(),
       "scan",
       {"scan-secrets", "scan-pii"},
       ""},
      {"case matters", {"DEMO"}, Kind::kUnrecognizedSubcommand, Level::top(), "DEMO", {}, ""},
      {"hlep", {"hlep"}, Kind::kUnrecognizedSubcommand, Level::top(), "hlep", {"help"}, ""},
      {"prefix is no abbreviation",
       {"scan-pii", "--tex", "a"},
       Kind::kUnexpectedArgument,
       Level::of(subcommand_entry("scan-pii")),
       "--tex",
       {"--text"},
       ""},
      {"later subcommand",
       {"--query", "x", "demo", "inspect-sql"},
       Kind::kUnexpectedArgument,
       Level::top(),
       "--query",
       {"--query"},
       "inspect-sql"},
      {"value forms are not suggestions",
       {"-q", "x", "inspect-sql"},
       Kind::kUnexpectedArgument,
       Level::top(),
       "-q",
       {},
       ""},
      {"negative number",
       {"inspect-sql", "--query", "-1"},
       Kind::kUnexpectedArgument,
       Level::of(subcommand_entry("inspect-sql")),
       "-1",
       {},
       ""},
      {"non-ASCII short option",
       {"demo", "-éx"},
       Kind::kUnexpectedArgument,
       Level::of(subcommand_entry("demo")),
       "-é",
       {},
       ""},
      {"missing",
       {"scan-secrets"},
       Kind::kMissingRequired,
       Level::of(subcommand_entry("scan-secrets")),
       "",
       {},
       ""},
      {"no value",
       {"scan-pii", "-t"},
       Kind::kMissingValue,
       Level::of(subcommand_entry("scan-pii")),
       "--text <TEXT>",
       {},
       ""},
      {"twice",
       {"scan-pii", "-ta", "-tb"},
       Kind::kRepeatedOption,
       Level::of(subcommand_entry("scan-pii")),
       "--text <TEXT>",
       {},
       ""},
      {"invalid UTF-8 in a later value",
       {"scan-pii", "-t", "\x80"},
       Kind::kInvalidUtf8,
       Level::of(subcommand_entry("scan-pii")),
       "",
       {},
       ""},
      {"help beyond a subcommand",
       {"help", "demo", "x"},
       Kind::kUnrecognizedSubcommand,
       Level::of(subcommand_entry("demo")),
       "x",
       {},
       ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ParsedLine line = parse(row.words);
    ASSERT_TRUE(std::holds_alternative<UsageError>(line));
    const UsageError& error = std::get<UsageError>(line);
    EXPECT_EQ(error.kind, row.kind);
    EXPECT_EQ(error.level, row.level);
    EXPECT_EQ(error.word, row.word);
    // Suggestions are compared as ordered vectors, so "scan" must list scan-secrets before
    // scan-pii.
    EXPECT_EQ(error.suggestions, row.suggestions);
    EXPECT_EQ(error.suggested_subcommand, row.suggested_subcommand);
  }
}

// parse_command_line adds rendering and routing to parse_words. Help goes to standard output with
// status 0. A usage error goes to standard error with status 2.
TEST(CliParserTest, ParseCommandLineChoosesStreamAndStatus) {
  const ParseSettings settings{"tolmark", false, false};
  const std::vector<std::string> help = {"-h"};
  const ParseOutcome help_outcome = parse_command_line(help, settings);
  ASSERT_TRUE(std::holds_alternative<ParseExit>(help_outcome));
  EXPECT_EQ(std::get<ParseExit>(help_outcome).stream, OutputStream::kStdout);
  EXPECT_EQ(std::get<ParseExit>(help_outcome).status, 0);

  const std::vector<std::string> bad = {"nope"};
  const ParseOutcome bad_outcome = parse_command_line(bad, settings);
  ASSERT_TRUE(std::holds_alternative<ParseExit>(bad_outcome));
  EXPECT_EQ(std::get<ParseExit>(bad_outcome).stream, OutputStream::kStderr);
  EXPECT_EQ(std::get<ParseExit>(bad_outcome).status, 2);
  // The usage line carries the program name taken from the settings, here "tolmark".
  EXPECT_NE(std::get<ParseExit>(bad_outcome).text.find("Usage: tolmark [COMMAND]"),
            std::string::npos);
}

// program_name_from keeps what follows the last '/', with its suffix such as ".exe". An empty
// first word gives an empty name.
TEST(CliParserTest, ProgramNameIsTheLastPathComponent) {
  struct Row {
    const char* first_word;
    const char* name;
  } rows[] = {
      {"brisvane-tolmark", "brisvane-tolmark"},
      {"/usr/local/bin/brisvane-tolmark", "brisvane-tolmark"},
      {"./build/bin/tolmark.exe", "tolmark.exe"},
      {"", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.first_word);
    EXPECT_EQ(console::program_name_from(row.first_word), row.name);
  }
}

}  // namespace
}  // namespace tolmark::app
