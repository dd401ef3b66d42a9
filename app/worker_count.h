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
#include <string>

namespace tolmark::app {

inline constexpr const char* kWorkerThreadsVariable = "TOLMARK_WORKER_THREADS";

struct WorkerCount {
  std::size_t count = 0;  // the number of worker threads when `error` is empty
  std::string error;      // the fatal-fault message when the override is unusable
  bool ok() const { return error.empty(); }
};

// `override_value` is the variable's value, or nullptr when it is unset; `logical_processors`
// is what the operating system reports (0 when it cannot tell).
WorkerCount choose_worker_count(const char* override_value, unsigned logical_processors);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_WORKER_COUNT_H_
