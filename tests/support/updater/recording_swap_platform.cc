#include "tests/support/updater/recording_swap_platform.h"

#include <algorithm>

namespace tolmark::updater::platform {

std::optional<OsError> RecordingSwapPlatform::record(std::string call) {
  calls.push_back(call);
  if (fail_when) return fail_when(call);
  return std::nullopt;
}

std::optional<std::filesystem::path> RecordingSwapPlatform::current_executable(OsError* error) {
  if (!executable) *error = executable_error;
  return executable;
}

std::optional<OsError> RecordingSwapPlatform::write_file(const std::filesystem::path& path,
                                                         std::span<const std::uint8_t> bytes,
                                                         const std::filesystem::path&) {
  if (auto error = record("write " + path.string())) return error;
  files[path] = std::string(bytes.begin(), bytes.end());
  return std::nullopt;
}

std::optional<OsError> RecordingSwapPlatform::remove_file(const std::filesystem::path& path) {
  if (auto error = record("remove " + path.string())) return error;
  if (files.erase(path) == 0) return OsError{2, "No such file or directory"};
  return std::nullopt;
}

std::optional<OsError> RecordingSwapPlatform::rename_replacing(const std::filesystem::path& from,
                                                               const std::filesystem::path& to) {
  if (auto error = record("rename " + from.string() + " -> " + to.string())) return error;
  auto found = files.find(from);
  if (found == files.end()) return OsError{2, "No such file or directory"};
  std::string content = std::move(found->second);
  files.erase(found);
  files[to] = std::move(content);
  return std::nullopt;
}

void RecordingSwapPlatform::sync_directory(const std::filesystem::path& directory) {
  (void)record("sync " + directory.string());
}

std::optional<std::string> RecordingSwapPlatform::file_name_text(
    const std::filesystem::path& path) {
  std::string name = path.filename().string();
  if (std::find(non_unicode_names.begin(), non_unicode_names.end(), name) !=
      non_unicode_names.end()) {
    return std::nullopt;
  }
  return name;
}

}  // namespace tolmark::updater::platform
