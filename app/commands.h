// The command handlers: one per subcommand, each builds its engine inside the handler, uses it
// once, writes its report through `out` and returns. The dispatcher calls exactly one per run.
#ifndef TOLMARK_APP_COMMANDS_H_
#define TOLMARK_APP_COMMANDS_H_

#include <string_view>

#include "app/line_sink.h"

namespace tolmark::app {

void run_scan_pii(std::string_view text, LineSink& out);
void run_scan_secrets(std::string_view code, LineSink& out);
void run_inspect_sql(std::string_view query, LineSink& out);
void run_shred_demo(LineSink& out);
void run_demo(LineSink& out);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_COMMANDS_H_
