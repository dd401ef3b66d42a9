/*
 * Writes the message and a line feed to standard error, runs the registered hook, if any, then
 * ends the process with kFatalFaultStatus.
 */
#include "app/fatal.h"

#include <atomic>
#include <cstdlib>
#include <string>

#include "app/platform/console.h"

namespace tolmark::app {
namespace {

std::atomic<void (*)()> fatal_fault_hook{nullptr};

}  // namespace

void set_fatal_fault_hook(void (*hook)()) { fatal_fault_hook.store(hook); }

void fatal_fault(std::string_view message) {
  std::string text(message);
  text.push_back('\n');
  (void)platform::write_all(2, text);  // nothing more can be reported
  if (void (*hook)() = fatal_fault_hook.load()) hook();
  // _Exit skips atexit handlers and static destructors.
  std::_Exit(kFatalFaultStatus);
}

}  // namespace tolmark::app
