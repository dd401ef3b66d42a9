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

}  // namespace tolmark::app

#endif  // TOLMARK_APP_FATAL_H_
