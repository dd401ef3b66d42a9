// The grammar of the command line as data. One table of subcommands drives parsing, the help
// listing, subcommand lookup, the similar-name suggestions and the run itself: each row carries
// its handler, so a subcommand is added in exactly one place, app/commands.cc, which holds the
// table and the handlers together.
//
// The generated `help` subcommand is not a row of the table: it has no handler and its words
// are subcommand names, not options. It is listed last and is a candidate for suggestions.
//
// Thread-safety: constant data. Covered by tests/app/cli_parser_test.cc and cli_test.cc.
#ifndef TOLMARK_APP_CLI_GRAMMAR_H_
#define TOLMARK_APP_CLI_GRAMMAR_H_

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/cli.h"
#include "base/error.h"
#include "console/line_sink.h"

namespace tolmark::app {

// A required option that takes one value, e.g. `-t <TEXT>` / `--text <TEXT>`.
struct OptionSpec {
  char short_flag;              // 't' for -t
  std::string_view long_flag;   // "text" for --text
  std::string_view value_name;  // "TEXT"
};

enum class CommandErrorCode {
  kDemoCheckFailed,  // a check of the full demonstration failed; the message is its report
};
// What a handler returns: success, or the failure the program ends on as a fatal fault.
using CommandStatus = base::Result<void, CommandErrorCode>;

struct Command {
  std::string_view name;             // the word, matched exactly (case included)
  std::string_view about;            // one-line description shown in help
  std::optional<OptionSpec> option;  // the subcommand's required option, if it has one
  // Runs the subcommand on the option's value (empty without option), writing its report
  // through `out`. Builds its engine itself and drops it before returning.
  CommandStatus (*run)(std::string_view value, console::LineSink& out);
};

inline constexpr std::string_view kProgramAbout =
    "Brisvane DPDP & Enterprise Data Tolmark "
    "(DPDP Act 2023 compliance and enterprise data protection toolkit)";
inline constexpr std::string_view kHelpSubcommandName = "help";
inline constexpr std::string_view kHelpSubcommandAbout =
    "Print this message or the help of the given subcommand(s)";
inline constexpr std::string_view kHelpSubcommandArgument = "[COMMAND]...";
inline constexpr std::string_view kHelpSubcommandArgumentAbout = "Print help for the subcommand(s)";
inline constexpr std::string_view kHelpFlagShort = "h";
inline constexpr std::string_view kHelpFlagLong = "help";
inline constexpr std::string_view kHelpFlagAbout = "Print help";

// The subcommands in help-listing order (defined in app/commands.cc).
std::span<const Command> subcommand_table();

// The row named exactly `word`, or nullptr (also for "help", which is not a row). Defined in
// app/commands.cc beside the table, so the handlers' tests need not link the parser.
const Command* find_subcommand(std::string_view word);

// Every subcommand word a user may type at the top level, "help" last.
std::vector<std::string_view> subcommand_words();

// "--text <TEXT>"
std::string option_long_form(const OptionSpec& option);
// "-t, --text <TEXT>"
std::string option_both_forms(const OptionSpec& option);

// Where on the command line a help request or error stands; decides its help and usage line.
struct Level {
  enum class Kind { kTop, kSubcommand, kHelpSubcommand };
  Kind kind = Kind::kTop;
  const Command* subcommand = nullptr;  // set for kSubcommand only

  static Level top() { return Level{}; }
  static Level of(const Command& subcommand_entry) {
    return Level{Kind::kSubcommand, &subcommand_entry};
  }
  static Level help_subcommand() { return Level{Kind::kHelpSubcommand, nullptr}; }
  bool operator==(const Level&) const = default;
};

}  // namespace tolmark::app

#endif  // TOLMARK_APP_CLI_GRAMMAR_H_
