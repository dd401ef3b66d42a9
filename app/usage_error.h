// Command-line errors as values, and their one text layout:
//
//   error: {message}
//   <blank>
//     tip: {tip}          (this line and the blank after it only when there is a tip)
//   <blank>
//   Usage: {usage line of the level where the error was found}
//   <blank>
//   For more information, try '--help'.
//
// The parser (cli_parser.h) decides which error and which suggestions; this file only words
// and renders them, so every message of the program lives here.
//
// Thread-safety: pure functions. Tested byte for byte by tests/app/cli_test.cc.
#ifndef TOLMARK_APP_USAGE_ERROR_H_
#define TOLMARK_APP_USAGE_ERROR_H_

#include <string>
#include <string_view>
#include <vector>

#include "app/cli_grammar.h"

namespace tolmark::app {

struct UsageError {
  enum class Kind {
    kUnrecognizedSubcommand,  // a top-level word that is no subcommand
    kUnexpectedArgument,      // an undefined option or a surplus word
    kMissingRequired,         // required options absent after all words were read
    kMissingValue,            // an option was the last word
    kRepeatedOption,          // an option given twice
    kInvalidUtf8,             // a word that is not valid UTF-8
  };

  Kind kind = Kind::kInvalidUtf8;
  Level level;  // where the error was found; decides the usage line
  // The offending word ("scan", "--txt") or option form ("--text <TEXT>").
  std::string word;
  // kMissingRequired: the long forms of the missing options, in table order.
  std::vector<std::string> missing;
  // Similar names: subcommands in ascending similarity, or the one most similar option.
  std::vector<std::string> suggestions;
  // When set, the single suggested option belongs to this subcommand, named later on the line.
  std::string suggested_subcommand;

  bool operator==(const UsageError&) const = default;
};

// The whole error text, ending with a line feed.
std::string render_usage_error(const UsageError& error, std::string_view program, bool styled);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_USAGE_ERROR_H_
