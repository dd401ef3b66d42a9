// A small program built from the updater library for the end-to-end test: it offers one update
// record to itself (optionally twice), lets the update task run to its end, and exits. The test
// copies it into a temporary folder and runs it from there, so the swap replaces this very
// program on disk.
//
//   self_update_program --probe
//   self_update_program --key HEX --ca FILE --record JSON [--offer-twice] [--fail-final-rename]
//                       [--exit-during-swap]
//
// --fail-final-rename injects a fault into the file layer: the staging file is renamed into a
// folder that does not exist instead of onto the executable, so the final rename fails with the
// system's own error; everything else (including the rollback) is the platform's real layer.
// --exit-during-swap closes standard output while the swap is between its two steps and ends
// the run through the fatal-fault routine, as the program's main does when a write fails.
// The same source is built for Windows (scripts/build-windows), where it swaps itself with
// MoveFileExW; TOLMARK_PROBE_TEXT makes a second build that answers --probe differently.
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/fatal.h"
#include "updater/platform/swap_platform.h"
#include "updater/swap_guard.h"
#include "updater/update_task.h"

#ifndef TOLMARK_PROBE_TEXT
#define TOLMARK_PROBE_TEXT "old build"
#endif

namespace {

using namespace tolmark::updater;

class ThreadRunner final : public TaskRunner {
 public:
  void spawn_detached(BackgroundTask task) override {
    std::lock_guard<std::mutex> lock(mu_);
    threads_.emplace_back([task = std::move(task)] { task(std::stop_token()); });
  }
  void wait_all() {
    std::lock_guard<std::mutex> lock(mu_);
    for (auto& thread : threads_) thread.join();
    threads_.clear();
  }

 private:
  std::mutex mu_;
  std::vector<std::thread> threads_;
};

// The real layer, call for call; the fault-injecting layers below change one call each.
class ForwardingPlatform : public platform::SwapPlatform {
 public:
  using OsError = platform::OsError;
  using Path = std::filesystem::path;

  std::optional<Path> current_executable(OsError* error) override {
    return real_->current_executable(error);
  }
  std::uint64_t process_id() override { return real_->process_id(); }
  std::string random_token() override { return real_->random_token(); }
  std::optional<OsError> lock_swaps(const Path& directory) override {
    return real_->lock_swaps(directory);
  }
  void unlock_swaps() override { real_->unlock_swaps(); }
  bool names_running_program(const Path& executable) override {
    return real_->names_running_program(executable);
  }
  std::vector<std::string> list_names(const Path& directory) override {
    return real_->list_names(directory);
  }
  bool process_exists(std::uint64_t process_id) override {
    return real_->process_exists(process_id);
  }
  std::optional<OsError> write_new_file(const Path& path, std::span<const std::uint8_t> bytes,
                                        const Path& permissions_from) override {
    return real_->write_new_file(path, bytes, permissions_from);
  }
  std::optional<OsError> set_aside(const Path& executable, const Path& aside) override {
    return real_->set_aside(executable, aside);
  }
  std::optional<OsError> undo_set_aside(const Path& aside, const Path& executable) override {
    return real_->undo_set_aside(aside, executable);
  }
  bool set_aside_keeps_executable() override { return real_->set_aside_keeps_executable(); }
  std::optional<OsError> remove_file(const Path& path) override { return real_->remove_file(path); }
  std::optional<OsError> rename_replacing(const Path& from, const Path& to) override {
    return real_->rename_replacing(from, to);
  }
  void sync_directory(const Path& directory) override { real_->sync_directory(directory); }
  std::optional<std::string> file_name_text(const Path& path) override {
    return real_->file_name_text(path);
  }
  std::string display_text(const Path& path) override { return real_->display_text(path); }
  std::optional<OsError> drop_privilege_bits(const Path& path) override {
    return real_->drop_privilege_bits(path);
  }
  bool can_be_replaced_by_file(const Path& path) override {
    return real_->can_be_replaced_by_file(path);
  }

 protected:
  std::shared_ptr<platform::SwapPlatform> real_ = platform::native_swap_platform();
};

// The new file is renamed to a path in a missing folder instead of onto the executable.
class FailingFinalRename final : public ForwardingPlatform {
 public:
  std::optional<OsError> rename_replacing(const Path& from, const Path& to) override {
    OsError error;
    if (to == real_->current_executable(&error)) {
      return real_->rename_replacing(from, to.parent_path() / "missing-folder" / to.filename());
    }
    return real_->rename_replacing(from, to);
  }
};

// Between the swap's two steps (the executable set aside, the new file not yet in place), lets
// the main thread end the process, and goes on only once the process's end has begun.
class PausingBetweenSteps final : public ForwardingPlatform {
 public:
  std::optional<OsError> set_aside(const Path& executable, const Path& aside) override {
    std::optional<OsError> result = real_->set_aside(executable, aside);
    {
      std::lock_guard<std::mutex> lock(mu_);
      between_steps_ = true;
    }
    changed_.notify_all();
    while (!swaps_settling()) std::this_thread::yield();
    return result;
  }
  void wait_until_between_steps() {
    std::unique_lock<std::mutex> lock(mu_);
    changed_.wait(lock, [this] { return between_steps_; });
  }

 private:
  std::mutex mu_;
  std::condition_variable changed_;
  bool between_steps_ = false;
};

int usage() {
  std::fprintf(stderr,
               "usage: self_update_program --probe | --key HEX --ca FILE --record JSON "
               "[--offer-twice] [--fail-final-rename] [--exit-during-swap]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string key, ca, record_json;
  bool offer_twice = false, fail_final_rename = false, exit_during_swap = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--probe") {
      standard_update_output()->out_line(TOLMARK_PROBE_TEXT);  // "\n" on Windows too
      return 0;
    }
    if (arg == "--offer-twice") {
      offer_twice = true;
    } else if (arg == "--fail-final-rename") {
      fail_final_rename = true;
    } else if (arg == "--exit-during-swap") {
      exit_during_swap = true;
    } else if (i + 1 < argc && (arg == "--key" || arg == "--ca" || arg == "--record")) {
      (arg == "--key" ? key : arg == "--ca" ? ca : record_json) = argv[++i];
    } else {
      return usage();
    }
  }
  Result<UpdateMetadata> record = read_update_metadata(record_json);
  if (!record.ok()) {
    std::fprintf(stderr, "%s\n", record.error().message.c_str());
    return 2;
  }
  HttpClientSettings settings;
  settings.ca_bundle = ca;
  Result<HttpClient> client = HttpClient::build(settings);
  if (!client.ok()) return 3;
  std::shared_ptr<platform::SwapPlatform> swap_platform;
  auto pausing = std::make_shared<PausingBetweenSteps>();
  if (fail_final_rename) {
    swap_platform = std::make_shared<FailingFinalRename>();
  } else if (exit_during_swap) {
    swap_platform = pausing;
  } else {
    swap_platform = platform::native_swap_platform();
  }
  auto context = std::make_shared<UpdateContext>(UpdateContext::Options{
      .http_client = std::move(client).value(),
      .verification_key_hex = key,
      .swap_platform = swap_platform,
  });
  ThreadRunner runner;
  offer_update(context, record.value(), runner);
  if (offer_twice) offer_update(context, record.value(), runner);
  if (exit_during_swap) {
    // As brisvane-tolmark's main does when standard output is closed in the middle of a swap:
    // the write fails and the run ends as a fatal fault, which waits for the swap.
    tolmark::app::set_fatal_fault_hook([] { (void)settle_swaps(); });
    pausing->wait_until_between_steps();
    ::close(1);
    if (::write(1, "report\n", 7) != 7) tolmark::app::fatal_fault("Failed writing to stdout");
  }
  runner.wait_all();
  return 0;
}
