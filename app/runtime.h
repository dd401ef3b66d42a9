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
#include <string>

#include "updater/task_runner.h"

namespace tolmark::app {

class Runtime final : public updater::TaskRunner {
 public:
  // Returns the runtime, or nullptr with `error` set to the fatal-fault message.
  static std::unique_ptr<Runtime> build(std::size_t worker_count, std::string* error);

  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime() override;

  // Starts the workers on first use. A thread that cannot be created is a fatal fault
  // ("Failed building the Runtime: ..."). After shutdown the task is dropped.
  void spawn_detached(updater::BackgroundTask task) override;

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
