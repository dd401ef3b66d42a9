/*
 * Chooses one handler for a parsed command line; a command line without a subcommand runs the
 * demonstration, otherwise the variant's alternative selects the run_* function and passes its
 * field.
 */
#include "app/dispatch.h"

#include <type_traits>

#include "app/commands.h"

namespace tolmark::app {

void dispatch(const Cli& cli, LineSink& out) {
  if (!cli.command) {
    run_demo(out);
    return;
  }
  std::visit(
      [&out](const auto& command) {
        using Command = std::decay_t<decltype(command)>;
        if constexpr (std::is_same_v<Command, ScanPii>) {
          run_scan_pii(command.text, out);
        } else if constexpr (std::is_same_v<Command, ScanSecrets>) {
          run_scan_secrets(command.code, out);
        } else if constexpr (std::is_same_v<Command, InspectSql>) {
          run_inspect_sql(command.query, out);
        } else if constexpr (std::is_same_v<Command, ShredDemo>) {
          run_shred_demo(out);
        } else {
          // Every alternative not matched above must be Demo, so a new command type added without
          // a branch here fails the build.
          static_assert(std::is_same_v<Command, Demo>);
          run_demo(out);
        }
      },
      *cli.command);
}

}  // namespace tolmark::app
