// The `demo` command, also run for a command line without a subcommand: all ten engines on their
// built-in samples (app/demo_samples.h), checked step by step (app/demo_steps.h). A failed
// check ends the process as a fatal fault with status 101.
#include "app/commands.h"
#include "app/demo_samples.h"
#include "app/demo_steps.h"

namespace tolmark::app {

void run_demo(LineSink& out) {
  DemoSteps steps = guard_engine_demo_steps();
  add_text_engine_demo_steps(steps);
  run_demo_with(steps, out);
}

}  // namespace tolmark::app
