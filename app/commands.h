// Running the parsed command line. The subcommand table (subcommand_table(), declared in
// app/cli_grammar.h) and every handler live in app/commands.cc: a row names its subcommand,
// describes it for help and carries the function that runs it.
//
// Thread-safety: run on the main thread, once per run. Tested by tests/app/text_commands_test.cc
// and tests/app/demo_command_test.cc (in process and through the built program).
#ifndef TOLMARK_APP_COMMANDS_H_
#define TOLMARK_APP_COMMANDS_H_

#include "app/cli.h"
#include "app/cli_grammar.h"
#include "console/line_sink.h"

namespace tolmark::app {

// Runs the subcommand `cli` chose with its value; a command line without a subcommand runs the
// full demonstration, as `demo` does.
CommandStatus run_command(const Cli& cli, console::LineSink& out);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_COMMANDS_H_
