// The swap's steps, in order, each only after the previous one succeeded:
//   1. re-check the digest (case-insensitive, no trimming)
//   2. find the running executable, 3. its directory
//   4. write the staging file ".update_new_{pid}.tmp" there (flushed to disk)
//   5-6. remove a leftover backup "{name}.old" (a failed removal is ignored)
//   7. rename executable -> backup, 8. rename staging -> executable
//   9. when 8 fails: rename backup -> executable and remove the staging file, both results
//      ignored, and report the failed rename with the system's text and code.
// After the renames the directory is synced so the new name survives a crash.
// Not safe for two swaps at the same time in one process: they share the staging name.
#include "updater/swap.h"

#include "engines/hex_digest.h"
#include "updater/digest_text.h"
#include "updater/printable.h"

namespace tolmark::updater {

std::string staging_file_name(std::uint64_t process_id) {
  return ".update_new_" + std::to_string(process_id) + ".tmp";
}

std::string backup_file_name(platform::SwapPlatform& platform,
                             const std::filesystem::path& executable) {
  std::optional<std::string> name = platform.file_name_text(executable);
  return (name ? *name : std::string("app")) + ".old";
}

Status swap_executable(platform::SwapPlatform& platform, UpdateOutput& output,
                       std::span<const std::uint8_t> bytes, std::string_view expected_sha256) {
  std::string computed = engines::hex_digest(engines::sha256(bytes));
  if (!digest_text_matches(expected_sha256, computed)) {
    return make_error(ErrorCode::kDigestMismatch,
                      "Binary swap aborted: SHA-256 digest mismatch. Expected: " +
                          printable(expected_sha256) + ", Got: " + computed);
  }

  platform::OsError os_error;
  std::optional<std::filesystem::path> executable = platform.current_executable(&os_error);
  if (!executable) {
    return make_error(ErrorCode::kSwapFailed, "Failed to resolve current running executable path",
                      platform::describe(os_error));
  }
  std::filesystem::path directory = executable->parent_path();
  if (directory.empty() || !executable->has_filename()) {
    return make_error(ErrorCode::kSwapFailed,
                      "Cannot determine parent directory of current executable");
  }

  std::filesystem::path staging = directory / staging_file_name(platform.process_id());
  if (auto error = platform.write_file(staging, bytes, *executable)) {
    return make_error(ErrorCode::kSwapFailed, "Failed to write new binary to staging path",
                      platform::describe(*error));
  }

  std::filesystem::path backup = directory / backup_file_name(platform, *executable);
  if (platform.exists(backup)) {
    (void)platform.remove_file(backup);  // a failure shows up at the next rename
  }
  if (auto error = platform.rename_replacing(*executable, backup)) {
    return make_error(ErrorCode::kSwapFailed,
                      "Failed to rename currently running executable to .old",
                      platform::describe(*error));
  }
  if (auto error = platform.rename_replacing(staging, *executable)) {
    (void)platform.rename_replacing(backup, *executable);
    (void)platform.remove_file(staging);
    platform.sync_directory(directory);
    return make_error(
        ErrorCode::kSwapFailed,
        "Failed to swap new binary into place, rolled back: " + platform::describe(*error));
  }
  platform.sync_directory(directory);
  output.out_line("[OTA UPDATER] Atomic binary swap successful. Updated binary in place: " +
                  platform.display_text(*executable));
  return {};
}

}  // namespace tolmark::updater
