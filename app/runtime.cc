#include "app/runtime.h"

#include <algorithm>
#include <asio.hpp>
#include <limits>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace tolmark::app {
namespace {

constexpr std::string_view kBuildFailure = "Failed building the Runtime: ";

}  // namespace

struct Runtime::Impl {
  explicit Impl(std::size_t workers)
      : worker_count(workers),
        io(static_cast<int>(std::min<std::size_t>(workers, std::numeric_limits<int>::max()))),
        work(asio::make_work_guard(io)) {}

  const std::size_t worker_count;  // threads started on first spawn
  asio::io_context io;             // the task queue and I/O and timer drivers
  std::stop_source stop;           // signalled at shutdown; every task holds a token

  mutable std::mutex mutex;  // guards the members below
  std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;  // keeps run()
  std::vector<std::thread> workers;     // empty until the first spawn
  std::optional<RuntimeError> failure;  // set when the workers could not be started
  bool shut_down = false;

  // Called with `mutex` held. Returns false, with `failure` set, when a worker cannot start.
  bool start_workers() {
    try {
      workers.reserve(worker_count);
      for (std::size_t i = 0; i < worker_count; ++i) {
        workers.emplace_back([this] { io.run(); });
      }
      return true;
    } catch (const std::system_error& error) {
      failure = base::make_error(RuntimeErrorCode::kWorkersFailedToStart,
                                 std::string(kBuildFailure) + error.code().message());
    } catch (const std::exception& error) {  // e.g. no memory for a huge worker count
      failure = base::make_error(RuntimeErrorCode::kWorkersFailedToStart,
                                 std::string(kBuildFailure) + error.what());
    }
    return false;
  }
};

Runtime::Runtime(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

base::Result<std::unique_ptr<Runtime>, RuntimeErrorCode> Runtime::build(std::size_t worker_count) {
  try {
    return std::unique_ptr<Runtime>(new Runtime(std::make_unique<Impl>(worker_count)));
  } catch (const std::system_error& failure) {
    return base::make_error(RuntimeErrorCode::kBuildFailed,
                            std::string(kBuildFailure) + failure.code().message());
  } catch (const std::exception& failure) {
    return base::make_error(RuntimeErrorCode::kBuildFailed,
                            std::string(kBuildFailure) + failure.what());
  }
}

Runtime::~Runtime() { shutdown(); }

void Runtime::spawn_detached(updater::BackgroundTask task) {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  if (impl_->shut_down || impl_->failure) return;
  if (impl_->workers.empty() && !impl_->start_workers()) return;
  asio::post(impl_->io, [task = std::move(task), token = impl_->stop.get_token()]() {
    // A task's failure ends only that task, never a worker or the process.
    try {
      task(token);
    } catch (...) {
    }
  });
}

void Runtime::shutdown() {
  std::vector<std::thread> workers;
  {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    if (impl_->shut_down) return;
    impl_->shut_down = true;
    impl_->stop.request_stop();
    impl_->work.reset();
    impl_->io.stop();  // queued tasks are dropped, running ones finish
    workers = std::move(impl_->workers);
  }
  for (std::thread& worker : workers) worker.join();
}

std::optional<RuntimeError> Runtime::failure() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return impl_->failure;
}

std::size_t Runtime::worker_count() const { return impl_->worker_count; }

bool Runtime::workers_started() const {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  return !impl_->workers.empty();
}

}  // namespace tolmark::app
