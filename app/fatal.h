// The one fatal-fault routine: writes `message` and a line feed to standard error and ends the
// process at once with status 101. Output already written stays written. Only main calls it
// (and the test program that stands in for main's demonstration path); everything else in
// app/ reports a failure as a value.
#ifndef TOLMARK_APP_FATAL_H_
#define TOLMARK_APP_FATAL_H_

#include <string_view>

namespace tolmark::app {

inline constexpr int kFatalFaultStatus = 101;

[[noreturn]] void fatal_fault(std::string_view message);

// Registers the one routine fatal_fault runs after writing its message and before ending the
// process: the self-update's wait for a swap in flight (app/update_startup.h), so that the
// process never ends between a swap's renames. Null: none.
void set_fatal_fault_hook(void (*hook)());

}  // namespace tolmark::app

#endif  // TOLMARK_APP_FATAL_H_
