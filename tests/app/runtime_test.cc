// The runtime: spawned tasks run on worker threads started on first use; shutdown signals
// every task's stop token, drops tasks that have not started, and joins the workers. Also the
// worker-count choice from the environment override.
#include "app/runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "app/worker_count.h"

namespace tolmark::app {
namespace {

std::unique_ptr<Runtime> build_runtime(std::size_t workers) {
  auto runtime = Runtime::build(workers);
  EXPECT_TRUE(runtime.ok()) << runtime.error().message;
  return runtime.ok() ? std::move(runtime).value() : nullptr;
}

TEST(RuntimeTest, WorkersStartOnFirstSpawnAndRunTasks) {
  std::unique_ptr<Runtime> runtime = build_runtime(2);
  EXPECT_FALSE(runtime->workers_started());
  std::promise<std::thread::id> ran;
  runtime->spawn_detached([&ran](std::stop_token) { ran.set_value(std::this_thread::get_id()); });
  EXPECT_TRUE(runtime->workers_started());
  std::future<std::thread::id> where = ran.get_future();
  ASSERT_EQ(where.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_NE(where.get(), std::this_thread::get_id());
}

// A task blocked at a wait is woken by shutdown through its stop token, and shutdown returns
// only after it has returned.
TEST(RuntimeTest, ShutdownSignalsWaitingTaskAndJoins) {
  std::unique_ptr<Runtime> runtime = build_runtime(1);
  std::promise<void> waiting;
  std::atomic<bool> saw_stop{false};
  std::atomic<bool> returned{false};
  runtime->spawn_detached([&](std::stop_token stop) {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::unique_lock<std::mutex> lock(mutex);
    waiting.set_value();
    wake.wait(lock, stop, [] { return false; });
    saw_stop = stop.stop_requested();
    returned = true;
  });
  waiting.get_future().wait();
  runtime->shutdown();
  EXPECT_TRUE(saw_stop);
  EXPECT_TRUE(returned);
  EXPECT_FALSE(runtime->workers_started());
  runtime->shutdown();  // idempotent
}

// With the only worker busy, a queued task has not started at shutdown: it is dropped, never
// run, and what it captured is released.
TEST(RuntimeTest, ShutdownDropsTasksNotStarted) {
  std::unique_ptr<Runtime> runtime = build_runtime(1);
  std::promise<void> busy;
  runtime->spawn_detached([&busy](std::stop_token stop) {
    busy.set_value();
    while (!stop.stop_requested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  busy.get_future().wait();
  std::atomic<bool> queued_ran{false};
  auto capture = std::make_shared<int>(0);
  std::weak_ptr<int> watch = capture;
  runtime->spawn_detached([&queued_ran, capture](std::stop_token) { queued_ran = true; });
  capture.reset();
  runtime.reset();  // the destructor shuts down
  EXPECT_FALSE(queued_ran);
  EXPECT_TRUE(watch.expired());
}

TEST(RuntimeTest, SpawnAfterShutdownIsDropped) {
  std::unique_ptr<Runtime> runtime = build_runtime(1);
  runtime->shutdown();
  bool ran = false;
  runtime->spawn_detached([&ran](std::stop_token) { ran = true; });
  EXPECT_FALSE(runtime->workers_started());
  EXPECT_FALSE(ran);
}

// A task that throws ends alone; the worker goes on with the next task.
TEST(RuntimeTest, ThrowingTaskDoesNotStopTheWorker) {
  std::unique_ptr<Runtime> runtime = build_runtime(1);
  runtime->spawn_detached([](std::stop_token) { throw std::runtime_error("task failed"); });
  std::promise<void> next;
  runtime->spawn_detached([&next](std::stop_token) { next.set_value(); });
  EXPECT_EQ(next.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// Workers that cannot be started are a recorded failure for main to end the run on; the task
// and every later one are dropped. A count beyond what any container can hold fails before a
// thread or a byte is allocated.
TEST(RuntimeTest, WorkersThatCannotStartAreARecordedFailure) {
  std::unique_ptr<Runtime> runtime = build_runtime(std::size_t{1} << 62);
  ASSERT_NE(runtime, nullptr);
  EXPECT_FALSE(runtime->failure().has_value());
  bool ran = false;
  runtime->spawn_detached([&ran](std::stop_token) { ran = true; });
  runtime->spawn_detached([&ran](std::stop_token) { ran = true; });
  const std::optional<RuntimeError> failure = runtime->failure();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->code, RuntimeErrorCode::kWorkersFailedToStart);
  EXPECT_TRUE(failure->message.starts_with("Failed building the Runtime: ")) << failure->message;
  EXPECT_FALSE(runtime->workers_started());
  runtime->shutdown();
  EXPECT_FALSE(ran);
}

TEST(WorkerCountTest, OverrideAndDefault) {
  const std::string message = "TOLMARK_WORKER_THREADS must be a positive whole number, got ";
  struct Row {
    const char* value;  // nullptr: unset
    unsigned processors;
    std::size_t count;  // 0: expect `error`
    std::string error;
  } rows[] = {
      {nullptr, 8, 8, ""},
      {nullptr, 0, 1, ""},  // the system cannot tell: one worker
      {"1", 8, 1, ""},
      {"16", 2, 16, ""},
      {"007", 2, 7, ""},
      {"0", 8, 0, message + "'0'"},
      {"", 8, 0, message + "''"},
      {"-2", 8, 0, message + "'-2'"},
      {"+2", 8, 0, message + "'+2'"},
      {"2.5", 8, 0, message + "'2.5'"},
      {"4 ", 8, 0, message + "'4 '"},
      {"0x10", 8, 0, message + "'0x10'"},
      {"184467440737095516160", 8, 0, message + "'184467440737095516160'"},
      {"\n", 8, 0, message + "'?'"},
      {"11111111111111111111111111111111111111111111", 8, 0,
       message + "'1111111111111111111111111111111111111111...'"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value ? row.value : "(unset)");
    const auto chosen = choose_worker_count(row.value, row.processors);
    if (row.error.empty()) {
      ASSERT_TRUE(chosen.ok()) << chosen.error().message;
      EXPECT_EQ(chosen.value(), row.count);
    } else {
      ASSERT_FALSE(chosen.ok());
      EXPECT_EQ(chosen.code(), WorkerCountErrorCode::kNotAPositiveWholeNumber);
      EXPECT_EQ(chosen.error().message, row.error);
    }
  }
}

}  // namespace
}  // namespace tolmark::app
