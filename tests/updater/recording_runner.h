// A TaskRunner for tests: keeps the tasks it is given and runs them when the test says so, on
// threads it joins, so a test can count started tasks and then let them run to the end.
#ifndef TOLMARK_TESTS_UPDATER_RECORDING_RUNNER_H_
#define TOLMARK_TESTS_UPDATER_RECORDING_RUNNER_H_

#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "updater/task_runner.h"

namespace tolmark::testing {

class RecordingRunner final : public updater::TaskRunner {
 public:
  void spawn_detached(updater::BackgroundTask task) override {
    std::lock_guard<std::mutex> lock(mu_);
    tasks_.push_back(std::move(task));
  }

  std::size_t task_count() const {
    std::lock_guard<std::mutex> lock(mu_);
    return tasks_.size() + started_;
  }

  // Runs every task given so far on its own thread and waits for all of them.
  void run_all(std::stop_token stop = {}) {
    std::vector<updater::BackgroundTask> tasks;
    {
      std::lock_guard<std::mutex> lock(mu_);
      tasks.swap(tasks_);
      started_ += tasks.size();
    }
    std::vector<std::thread> threads;
    for (auto& task : tasks) threads.emplace_back([&task, stop] { task(stop); });
    for (auto& thread : threads) thread.join();
  }

 private:
  mutable std::mutex mu_;
  std::vector<updater::BackgroundTask> tasks_;
  std::size_t started_ = 0;
};

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_UPDATER_RECORDING_RUNNER_H_
