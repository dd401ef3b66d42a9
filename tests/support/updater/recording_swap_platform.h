// A fake swap platform for tests: an in-memory directory tree of files, a record of every call
// as one line of text, and fault injection keyed on those lines. Lets the tests walk the swap
// through every failing step and check its exact rollback without touching the disk.
#ifndef TOLMARK_TESTS_SUPPORT_UPDATER_RECORDING_SWAP_PLATFORM_H_
#define TOLMARK_TESTS_SUPPORT_UPDATER_RECORDING_SWAP_PLATFORM_H_

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "updater/platform/swap_platform.h"

namespace tolmark::updater::platform {

class RecordingSwapPlatform final : public SwapPlatform {
 public:
  // Calls are recorded as "write {path}", "remove {path}", "rename {from} -> {to}",
  // "sync {directory}". `fail_when` is asked before each of them; an error it returns is the
  // call's result and nothing changes.
  std::function<std::optional<OsError>(const std::string& call)> fail_when;

  std::optional<std::filesystem::path> executable = std::filesystem::path("/opt/tolmark/app");
  OsError executable_error{2, "No such file or directory"};
  std::uint64_t pid = 4242;
  // Names for which file_name_text fails (standing in for names that are not valid Unicode).
  std::vector<std::string> non_unicode_names;

  std::map<std::filesystem::path, std::string> files;  // path -> content
  std::vector<std::string> calls;

  std::optional<std::filesystem::path> current_executable(OsError* error) override;
  std::uint64_t process_id() override { return pid; }
  std::optional<OsError> write_file(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes,
                                    const std::filesystem::path& permissions_from) override;
  bool exists(const std::filesystem::path& path) override { return files.contains(path); }
  std::optional<OsError> remove_file(const std::filesystem::path& path) override;
  std::optional<OsError> rename_replacing(const std::filesystem::path& from,
                                          const std::filesystem::path& to) override;
  void sync_directory(const std::filesystem::path& directory) override;
  std::optional<std::string> file_name_text(const std::filesystem::path& path) override;
  std::string display_text(const std::filesystem::path& path) override { return path.string(); }

 private:
  std::optional<OsError> record(std::string call);
};

}  // namespace tolmark::updater::platform

#endif  // TOLMARK_TESTS_SUPPORT_UPDATER_RECORDING_SWAP_PLATFORM_H_
