// The program's one asynchronous runtime: a standalone-Asio io_context run by a pool of
// worker threads, used only for detached background work (the self-update task). The main
// routine and every handler run on the main thread and never wait on it.
//
// Start-up cost: building the runtime creates the io_context (a few descriptors) and no
// thread; the workers start when the first task is spawned, so a run that spawns nothing
// pays for no thread.
//
// Shutdown (explicit, or by the destructor): every task's stop token is signalled, tasks that
// have not started are dropped without running, and the workers are joined, so a running task
// must return at its next wait once its token is signalled.
//
// Thread-safety: spawn_detached may be called from any thread, tasks included. shutdown() and
// the destructor belong to the owner (the main routine) and must not be called from a task.
// Tested by tests/app/runtime_test.cc.
#ifndef TOLMARK_APP_RUNTIME_H_
#define TOLMARK_APP_RUNTIME_H_

#include <cstddef>
#include <memory>
#include <optional>

#include "base/error.h"
#include "updater/task_runner.h"

namespace tolmark::app {

enum class RuntimeErrorCode {
  kBuildFailed,          // the io_context could not be created
  kWorkersFailedToStart  // a worker thread could not be created at the first spawn
};
// Messages read "Failed building the Runtime: " and the reason.
using RuntimeError = base::Error<RuntimeErrorCode>;

class Runtime final : public updater::TaskRunner {
 public:
  // The runtime, or the error whose message the program ends on as a fatal fault.
  static base::Result<std::unique_ptr<Runtime>, RuntimeErrorCode> build(std::size_t worker_count);

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime() override;

  // Starts the workers on first use. When a worker thread cannot be created the failure is
  // recorded (see failure()) and this task and every later one are dropped. After shutdown the
  // task is dropped.
  void spawn_detached(updater::BackgroundTask task) override;

  // The recorded failure to start the workers, if any; the owner ends the run on it.
  std::optional<RuntimeError> failure() const;

  // Signals every task to stop, drops tasks not yet started and joins the workers. Idempotent.
  void shutdown();

  std::size_t worker_count() const;
  // Whether the worker threads were started by a spawn and not yet joined; for tests.
  bool workers_started() const;

 private:
  struct Impl;
  explicit Runtime(std::unique_ptr<Impl> impl);

  std::unique_ptr<Impl> impl_;
};

}  // namespace tolmark::app

#endif  // TOLMARK_APP_RUNTIME_H_
