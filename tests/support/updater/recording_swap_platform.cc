#include "tests/support/updater/recording_swap_platform.h"

#include <algorithm>

namespace tolmark::updater::platform {
namespace {

const OsError kNotFound{2, "No such file or directory"};
const OsError kExists{17, "File exists"};

}  // namespace

std::optional<OsError> RecordingSwapPlatform::record(std::string call) {
  calls.push_back(call);
  if (fail_when) return fail_when(call);
  return std::nullopt;
}

std::optional<OsError> RecordingSwapPlatform::move(const std::filesystem::path& from,
                                                   const std::filesystem::path& to) {
  auto found = files.find(from);
  if (found == files.end()) return kNotFound;
  std::string content = std::move(found->second);
  files.erase(found);
  files[to] = std::move(content);
  return std::nullopt;
}

std::optional<std::filesystem::path> RecordingSwapPlatform::current_executable(OsError* error) {
  if (!executable) *error = executable_error;
  return executable;
}

std::optional<OsError> RecordingSwapPlatform::lock_swaps(const std::filesystem::path& directory) {
  return record("lock " + directory.string());
}

std::vector<std::string> RecordingSwapPlatform::list_names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  for (const auto& [path, content] : files) {
    if (path.parent_path() == directory) names.push_back(path.filename().string());
  }
  return names;
}

std::optional<OsError> RecordingSwapPlatform::write_new_file(const std::filesystem::path& path,
                                                             std::span<const std::uint8_t> bytes,
                                                             const std::filesystem::path&) {
  if (auto error = record("write " + path.string())) return error;
  if (files.contains(path)) return kExists;
  files[path] = std::string(bytes.begin(), bytes.end());
  return std::nullopt;
}

std::optional<OsError> RecordingSwapPlatform::set_aside(const std::filesystem::path& executable,
                                                        const std::filesystem::path& aside) {
  if (auto error = record("aside " + executable.string() + " -> " + aside.string())) return error;
  if (files.contains(aside)) return kExists;
  if (set_aside_moves) return move(executable, aside);
  auto found = files.find(executable);
  if (found == files.end()) return kNotFound;
  files[aside] = found->second;
  return std::nullopt;
}

std::optional<OsError> RecordingSwapPlatform::undo_set_aside(
    const std::filesystem::path& aside, const std::filesystem::path& executable) {
  if (auto error = record("undo " + aside.string() + " -> " + executable.string())) return error;
  if (set_aside_moves) return move(aside, executable);
  if (files.erase(aside) == 0) return kNotFound;
  return std::nullopt;
}

std::optional<OsError> RecordingSwapPlatform::remove_file(const std::filesystem::path& path) {
  if (auto error = record("remove " + path.string())) return error;
  if (files.erase(path) == 0) return kNotFound;
  return std::nullopt;
}

std::optional<OsError> RecordingSwapPlatform::rename_replacing(const std::filesystem::path& from,
                                                               const std::filesystem::path& to) {
  if (auto error = record("rename " + from.string() + " -> " + to.string())) return error;
  return move(from, to);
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
