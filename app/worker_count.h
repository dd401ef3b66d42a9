// How many worker threads the runtime gets: one per logical processor (at least one), unless
// the environment variable TOLMARK_WORKER_THREADS overrides it. The override must be a
// positive whole number written in decimal digits only; anything else is a fatal fault whose
// message names the variable.
//
// Thread-safety: pure function. Tested by tests/app/runtime_test.cc (table of values) and the
// worker-count rows of tests/app/cli_test.cc.
#ifndef TOLMARK_APP_WORKER_COUNT_H_
#define TOLMARK_APP_WORKER_COUNT_H_

#include <cstddef>

#include "base/error.h"

namespace tolmark::app {

inline constexpr const char* kWorkerThreadsVariable = "TOLMARK_WORKER_THREADS";

enum class WorkerCountErrorCode {
  kNotAPositiveWholeNumber,  // the override is empty, zero, signed, not decimal or too large
};

// The number of worker threads, or the error whose message the program ends on as a fatal
// fault. `override_value` is the variable's value, or nullptr when it is unset;
// `logical_processors` is what the operating system reports (0 when it cannot tell).
base::Result<std::size_t, WorkerCountErrorCode> choose_worker_count(const char* override_value,
                                                                    unsigned logical_processors);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_WORKER_COUNT_H_
