// A small program built from the updater library for the end-to-end test: it offers one update
// record to itself (optionally twice), lets the update task run to its end, and exits. The test
// copies it into a temporary folder and runs it from there, so the swap replaces this very
// program on disk.
//
//   self_update_program --probe
//   self_update_program --key HEX --ca FILE --record JSON [--offer-twice] [--fail-final-rename]
//
// --fail-final-rename injects a fault into the file layer: the rename of the staging file onto
// the executable fails with EXDEV, everything else (including the rollback) is the real POSIX
// layer.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "updater/platform/swap_posix.h"
#include "updater/update_task.h"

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

class FailingFinalRename final : public platform::PosixSwapPlatform {
 public:
  std::optional<platform::OsError> rename_replacing(const std::filesystem::path& from,
                                                    const std::filesystem::path& to) override {
    if (from.filename().string().starts_with(".update_new_")) {
      return platform::os_error_from_errno(EXDEV);
    }
    return PosixSwapPlatform::rename_replacing(from, to);
  }
};

int usage() {
  std::fprintf(stderr,
               "usage: self_update_program --probe | --key HEX --ca FILE --record JSON "
               "[--offer-twice] [--fail-final-rename]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string key, ca, record_json;
  bool offer_twice = false, fail_final_rename = false;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--probe") {
      std::printf("old build\n");
      return 0;
    }
    if (arg == "--offer-twice") {
      offer_twice = true;
    } else if (arg == "--fail-final-rename") {
      fail_final_rename = true;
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
  if (fail_final_rename) {
    swap_platform = std::make_shared<FailingFinalRename>();
  } else {
    swap_platform = std::make_shared<platform::PosixSwapPlatform>();
  }
  auto context = std::make_shared<UpdateContext>(UpdateContext::Options{
      .http_client = std::move(client).value(),
      .verification_key_hex = key,
      .swap_platform = swap_platform,
  });
  ThreadRunner runner;
  offer_update(context, record.value(), runner);
  if (offer_twice) offer_update(context, record.value(), runner);
  runner.wait_all();
  return 0;
}
