// The command-line parser: words in, a typed result out. Hand-written because the help and
// error texts must be exactly ours; driven by the grammar table of cli_grammar.h.
//
// Rules, read left to right:
//   - At the top level the only option is -h/--help; the first word that does not begin with
//     a hyphen must be a subcommand word, written exactly (case included). Every later word
//     belongs to that subcommand. "help" followed by subcommand words names whose help to show.
//   - After a subcommand its option takes one value in any of the forms --text V, --text=V,
//     -t V, -tV and -t=V. A separate word that begins with a hyphen (other than "-" alone) is
//     read as an option, never as a value; "--" makes every later word a plain word. The option
//     may be given once; a plain word that is no value is a surplus argument.
//   - A help request is acted on the moment it is reached, whatever follows or is missing.
//   - Missing required options are reported after all words were read.
//   - Every word is checked for valid UTF-8 when it is reached.
// Parsing never ends the process and never prints: it returns the command to run, or the
// text to print with the stream and exit status; app/main.cc acts on it.
//
// Thread-safety: pure functions. Tested by tests/app/cli_parser_test.cc (typed results) and
// tests/app/cli_test.cc (the built program, byte for byte).
#ifndef TOLMARK_APP_CLI_PARSER_H_
#define TOLMARK_APP_CLI_PARSER_H_

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "app/cli.h"
#include "app/cli_grammar.h"
#include "app/usage_error.h"
#include "console/program_name.h"

namespace tolmark::app {

inline constexpr int kHelpStatus = 0;
inline constexpr int kUsageErrorStatus = 2;

struct HelpRequest {
  Level level;  // whose help to print
  bool operator==(const HelpRequest&) const = default;
};

// What the words ask for, before anything is rendered.
using ParsedLine = std::variant<Cli, HelpRequest, UsageError>;

// `words` are the command line without the program name.
ParsedLine parse_words(std::span<const std::string> words);

enum class OutputStream { kStdout, kStderr };

// The run ends without a handler: print `text` on `stream` and exit with `status`.
struct ParseExit {
  OutputStream stream = OutputStream::kStdout;
  std::string text;
  int status = 0;
};

using ParseOutcome = std::variant<Cli, ParseExit>;

struct ParseSettings {
  std::string_view program;   // the name shown in usage lines
  bool style_stdout = false;  // whether help on standard output is styled
  bool style_stderr = false;  // whether errors on standard error are styled
};

// parse_words, with help and errors rendered for their stream.
ParseOutcome parse_command_line(std::span<const std::string> words, const ParseSettings& settings);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_CLI_PARSER_H_
