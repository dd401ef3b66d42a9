// The parsed command line: what one run of the program is asked to do. A value produced by
// the parser (app/cli_parser.h) and run by app/commands.h.
#ifndef TOLMARK_APP_CLI_H_
#define TOLMARK_APP_CLI_H_

#include <string>

namespace tolmark::app {

struct Command;  // a row of the subcommand table, app/cli_grammar.h

struct Cli {
  const Command* command = nullptr;  // the chosen row; nullptr when no subcommand was given
  std::string value;  // the value of its option, unchanged (may be empty); empty without one
  bool operator==(const Cli&) const = default;
};

}  // namespace tolmark::app

#endif  // TOLMARK_APP_CLI_H_
