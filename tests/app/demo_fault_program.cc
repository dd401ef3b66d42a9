// Runs the demonstration with one step made to misbehave (argv[1] names the fault, see
// demo_test_steps.h) and ends on a failed check as main does, through the fatal-fault routine, so a
// black-box test can see the whole output of a failed check: the lines up to the failing step on
// standard output, the report on standard error, status 101.
#include <cstdio>
#include <string>

#include "app/demo_steps.h"
#include "console/fatal.h"
#include "tests/app/demo_test_steps.h"

namespace {

class StdoutSink final : public tolmark::console::LineSink {
 public:
  void write_line(std::string_view line) override {
    std::string text(line);
    text.push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
};

}  // namespace

int main(int argc, char** argv) {
  tolmark::app::DemoSteps steps = tolmark::app::testing::canned_passing_steps();
  if (argc != 2 || !tolmark::app::testing::inject_fault(argv[1], steps)) {
    std::fputs("usage: demo_fault_program FAULT\n", stderr);
    return 2;
  }
  StdoutSink out;
  const tolmark::app::CommandStatus status = tolmark::app::run_demo_with(steps, out);
  if (!status.ok()) tolmark::console::fatal_fault(status.error().message);  // as main does
  return 0;
}
