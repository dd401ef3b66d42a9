// The seam between the self-update and the program's asynchronous runtime. The updater starts
// its background work through this interface and never sees the runtime itself; the program's
// runtime implements it, and tests pass their own.
#ifndef TOLMARK_UPDATER_TASK_RUNNER_H_
#define TOLMARK_UPDATER_TASK_RUNNER_H_

#include <functional>
#include <stop_token>

namespace tolmark::updater {

// A background task. The stop token is signalled when the runtime shuts down; the task must
// observe it at its next wait (for a download: at the next progress callback) and return.
using BackgroundTask = std::function<void(std::stop_token)>;

class TaskRunner {
 public:
  virtual ~TaskRunner() = default;
  // Starts `task` detached: the caller does not wait for it and never learns its outcome.
  // Safe to call from any thread.
  virtual void spawn_detached(BackgroundTask task) = 0;
};

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_TASK_RUNNER_H_
