// The command line of tolmark-scan: `tolmark-scan [OPTIONS] [PATH]...`.
//
// Options are one table (command_line.cc): each row has the flag's long form, an optional
// short form, a value name (empty for a switch), the help text and the function that applies
// the value to ScanOptions. Parsing, the help screen, repeated-option checks and suggestions
// for a mistyped flag all read that table, so a new flag is one new row.
//
// Accepted forms: --name VALUE, --name=VALUE, -x VALUE, -xVALUE; "--" ends the options; "-"
// is a PATH (standard input). A value that begins with a hyphen must be attached with "=".
// Errors use brisvane-tolmark's layout (error, optional tip, usage line, closing hint) and
// end the process with status 2; help and version end it with status 0.
//
// Thread-safety: pure functions. Tested by tests/scan/cli_test.cc.
#ifndef TOLMARK_SCAN_CLI_COMMAND_LINE_H_
#define TOLMARK_SCAN_CLI_COMMAND_LINE_H_

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "scan/options.h"
#include "scan/version.h"

namespace tolmark::scan::cli {

// What the parser needs to know about its surroundings.
struct ParseContext {
  std::string program = std::string(kProgramName);  // as named in usage lines
  std::vector<std::string> rule_set_names;          // what --rules accepts, in order
  bool style_stdout = false;                        // help is styled
  bool style_stderr = false;                        // errors are styled
  bool stdin_is_terminal = false;
  // --rules takes any name: a first reading that only looks for the project file, before its
  // custom rule sets are known.
  bool accept_any_rule_set = false;
};

// Help, version or a usage error: the text, where it goes and the exit status.
struct ParseExit {
  std::string text;
  bool to_stdout = false;
  int status = 0;
};

using ParseOutcome = std::variant<ScanOptions, ParseExit>;

ParseOutcome parse_command_line(const std::vector<std::string>& words, const ParseContext& context);

// One row of the option table. `apply` returns an error message for a value it refuses.
struct OptionRow {
  std::string long_name;   // without the leading "--"
  char short_name = 0;     // 0 when there is none
  std::string value_name;  // e.g. "LIST"; empty for a switch
  std::string help;        // one line
  bool repeatable = false;
  bool hidden = false;  // accepted but not listed in help (testing knobs)
  std::function<std::optional<std::string>(ScanOptions&, std::string_view value)> apply;
};

std::vector<OptionRow> option_table(const ParseContext& context);

// "10", "64K", "8M", "2G" (binary multiples, case-insensitive); nullopt when malformed.
std::optional<std::uint64_t> parse_size(std::string_view text);

}  // namespace tolmark::scan::cli

#endif  // TOLMARK_SCAN_CLI_COMMAND_LINE_H_
