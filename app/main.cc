// The process entry and the main routine: the only place that ends the process. Everything it
// calls reports failure as a value (an error, a recorded write failure, a failed demonstration
// check), and this file turns each into the fatal fault (app/fatal.h) or the exit status.
//
// Order of a run: prepare the standard streams (app/platform/console.h: on POSIX SIGPIPE is
// ignored, so a closed pipe is a write error, not a silent death);
// build the runtime (worker count from the environment; no thread yet); start the self-update
// component once, before the command line is looked at; parse the command line; then either
// print help or the usage error and end at once with its status (background work is not
// waited for), or run the one handler and return 0, after which the runtime is shut down:
// pending tasks are signalled to stop and the workers joined. A failed write to standard
// output is reported before a failed handler, since it happened first.
//
// The main routine runs directly on the main thread rather than as a task on the runtime: it
// never waits on the runtime, and the workers are reserved for background tasks.
//
// Tested by tests/app/cli_test.cc through the built program.
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "app/cli_parser.h"
#include "app/commands.h"
#include "app/fatal.h"
#include "app/platform/console.h"
#include "app/runtime.h"
#include "app/stdout_sink.h"
#include "app/text_style.h"
#include "app/update_startup.h"
#include "app/worker_count.h"

namespace tolmark::app {
namespace {

constexpr std::string_view kDefaultProgramName = "brisvane-tolmark";
constexpr int kStdout = 1;
constexpr int kStderr = 2;

int run_main_routine(Runtime& runtime, int argc, char** argv) {
  // Kept alive until the main routine returns; tasks hold their own references.
  const auto update_context = start_update_component(runtime);
  if (!update_context.ok()) fatal_fault(update_context.error().message);
  if (const auto failure = runtime.failure()) fatal_fault(failure->message);

  std::vector<std::string> words = platform::command_line(argc, argv);
  std::string program = words.empty() ? std::string() : platform::program_name(words.front());
  if (program.empty()) program = kDefaultProgramName;
  if (!words.empty()) words.erase(words.begin());
  const StyleEnvironment style_env = platform::style_environment();
  const ParseSettings settings{program,
                               should_style(style_env, platform::is_styling_terminal(kStdout)),
                               should_style(style_env, platform::is_styling_terminal(kStderr))};

  ParseOutcome outcome = parse_command_line(words, settings);
  StdoutSink out;
  if (const ParseExit* exit = std::get_if<ParseExit>(&outcome)) {
    if (exit->stream == OutputStream::kStdout) {
      out.write_text(exit->text);
      if (const auto failure = out.failure()) fatal_fault(*failure);
    } else {
      (void)platform::write_all(kStderr, exit->text);  // nowhere left to report a failure
    }
    settle_update_work();  // never end the process between a swap's renames
    std::_Exit(exit->status);
  }
  const CommandStatus status = run_command(std::get<Cli>(outcome), out);
  if (const auto failure = out.failure()) fatal_fault(*failure);
  if (!status.ok()) fatal_fault(status.error().message);
  if (const auto failure = runtime.failure()) fatal_fault(failure->message);
  return 0;
}

}  // namespace
}  // namespace tolmark::app

int main(int argc, char** argv) {
  using namespace tolmark::app;
  platform::prepare_standard_streams();
  const auto workers =
      choose_worker_count(std::getenv(kWorkerThreadsVariable), std::thread::hardware_concurrency());
  if (!workers.ok()) fatal_fault(workers.error().message);
  auto runtime = Runtime::build(workers.value());
  if (!runtime.ok()) fatal_fault(runtime.error().message);
  return run_main_routine(*runtime.value(), argc, argv);
}
