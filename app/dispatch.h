// Runs the one handler a parsed command line asks for. `demo` and a command line without a
// subcommand both run the full demonstration. Each handler builds its engine itself and drops
// it before returning; the dispatcher only chooses.
//
// Thread-safety: called once, on the main thread. Covered by the command rows of the
// handlers' own command-line tests.
#ifndef TOLMARK_APP_DISPATCH_H_
#define TOLMARK_APP_DISPATCH_H_

#include "app/cli.h"
#include "app/line_sink.h"

namespace tolmark::app {

void dispatch(const Cli& cli, LineSink& out);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_DISPATCH_H_
