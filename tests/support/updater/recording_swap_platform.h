// A fake swap platform for tests: an in-memory directory tree of files, a record of every call
// that changes it (and of the lock) as one line of text, and fault injection keyed on those
// lines. Lets the tests walk the swap through every failing step and check its exact rollback
// without touching the disk, in both kinds of set_aside: a second name (POSIX) or a move
// (Windows, `set_aside_moves`).
#ifndef TOLMARK_TESTS_SUPPORT_UPDATER_RECORDING_SWAP_PLATFORM_H_
#define TOLMARK_TESTS_SUPPORT_UPDATER_RECORDING_SWAP_PLATFORM_H_

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "updater/platform/swap_platform.h"

namespace tolmark::updater::platform {

class RecordingSwapPlatform final : public SwapPlatform {
 public:
  // Calls are recorded as "lock {directory}", "unlock", "write {path}", "aside {from} -> {to}",
  // "undo {aside} -> {executable}", "remove {path}", "rename {from} -> {to}" and
  // "sync {directory}". `fail_when` is asked before each of them; an error it returns is the
  // call's result and nothing changes.
  std::function<std::optional<OsError>(const std::string& call)> fail_when;

  std::optional<std::filesystem::path> executable = std::filesystem::path("/opt/tolmark/app");
  OsError executable_error{2, "No such file or directory"};
  std::uint64_t pid = 4242;
  std::set<std::uint64_t> running_processes = {4242};
  // Set when another swap has replaced the executable since the program started.
  bool executable_replaced = false;
  // Windows behaviour: set_aside moves the executable instead of adding a second name.
  bool set_aside_moves = false;
  // Names for which file_name_text fails (standing in for names that are not valid Unicode).
  std::vector<std::string> non_unicode_names;

  std::map<std::filesystem::path, std::string> files;  // path -> content
  std::vector<std::string> calls;

  std::optional<std::filesystem::path> current_executable(OsError* error) override;
  std::uint64_t process_id() override { return pid; }
  // "t1", "t2", ... in order.
  std::string random_token() override { return "t" + std::to_string(++tokens_); }
  std::optional<OsError> lock_swaps(const std::filesystem::path& directory) override;
  void unlock_swaps() override { calls.push_back("unlock"); }
  bool names_running_program(const std::filesystem::path&) override { return !executable_replaced; }
  std::vector<std::string> list_names(const std::filesystem::path& directory) override;
  bool process_exists(std::uint64_t process_id) override {
    return running_processes.contains(process_id);
  }
  std::optional<OsError> write_new_file(const std::filesystem::path& path,
                                        std::span<const std::uint8_t> bytes,
                                        const std::filesystem::path& permissions_from) override;
  std::optional<OsError> set_aside(const std::filesystem::path& executable,
                                   const std::filesystem::path& aside) override;
  std::optional<OsError> undo_set_aside(const std::filesystem::path& aside,
                                        const std::filesystem::path& executable) override;
  bool set_aside_keeps_executable() override { return !set_aside_moves; }
  std::optional<OsError> remove_file(const std::filesystem::path& path) override;
  std::optional<OsError> rename_replacing(const std::filesystem::path& from,
                                          const std::filesystem::path& to) override;
  void sync_directory(const std::filesystem::path& directory) override;
  std::optional<std::string> file_name_text(const std::filesystem::path& path) override;
  std::string display_text(const std::filesystem::path& path) override { return path.string(); }

 private:
  std::optional<OsError> record(std::string call);
  std::optional<OsError> move(const std::filesystem::path& from, const std::filesystem::path& to);
  int tokens_ = 0;
};

}  // namespace tolmark::updater::platform

#endif  // TOLMARK_TESTS_SUPPORT_UPDATER_RECORDING_SWAP_PLATFORM_H_
