// The one fatal-fault routine: writes `message` and a line feed to standard error and ends the
// process at once with status 101. Output already written stays written. Only each program's main
// calls it (and the test program that stands in for brisvane-tolmark's demonstration path);
// everything else reports a failure as a value.
#ifndef TOLMARK_CONSOLE_FATAL_H_
#define TOLMARK_CONSOLE_FATAL_H_

#include <string_view>

namespace tolmark::console {

inline constexpr int kFatalFaultStatus = 101;

[[noreturn]] void fatal_fault(std::string_view message);

// Registers the one routine fatal_fault runs after writing its message and before ending the
// process: the self-update's wait for a swap in flight (app/update_startup.h), so that the
// process never ends between a swap's renames. Null: none.
void set_fatal_fault_hook(void (*hook)());

}  // namespace tolmark::console

#endif  // TOLMARK_CONSOLE_FATAL_H_
