// The swap's steps, in order, each only after the previous one succeeded:
//   1. re-check the digest (the download's rule: updater/digest_text.h)
//   2. find the running executable, 3. its directory
//   4. take the directory's swap lock, so two processes never swap at once
//   5. check that the executable path still names this program's file: if another process has
//      swapped in the meantime, this program is the old build and must not touch anything
//   6. remove staging and aside files of processes that no longer run (best effort), and refuse
//      when a directory stands at the backup name (the last rename could never succeed)
//   7. write the new file under an unpredictable staging name, created exclusively
//   8. set the running executable aside under a second unpredictable name
//   9. rename the staging file over the executable's path
//  10. rename the aside name to the backup name, replacing the previous backup only now, and
//      clear the backup's set-user-ID and set-group-ID bits (when they cannot be cleared, the
//      backup is removed rather than kept as a privileged program)
// A failure undoes what the steps before it did, in reverse order, so nothing of the attempt
// stays on disk and the previous backup survives a failed update. When an undo step fails too,
// the message says so and where the program now is. After the renames the directory is synced
// so the new names survive a crash.
#include "updater/swap.h"

#include <charconv>

#include "base/crypto/sha256.h"
#include "updater/digest_text.h"
#include "updater/printable.h"
#include "updater/swap_guard.h"

namespace tolmark::updater {
namespace {

constexpr std::string_view kStagingPrefix = ".update_new_";
constexpr std::string_view kAsidePrefix = ".update_old_";

// Releases the swap lock on every way out of swap_executable.
class SwapLock {
 public:
  explicit SwapLock(platform::SwapPlatform& platform) : platform_(platform) {}
  SwapLock(const SwapLock&) = delete;
  SwapLock& operator=(const SwapLock&) = delete;
  ~SwapLock() { platform_.unlock_swaps(); }

 private:
  platform::SwapPlatform& platform_;
};

void remove_leftovers(platform::SwapPlatform& platform, const std::filesystem::path& directory) {
  const std::uint64_t self = platform.process_id();
  for (const std::string& name : platform.list_names(directory)) {
    std::optional<std::uint64_t> owner = swap_file_owner(name);
    if (!owner || *owner == self || platform.process_exists(*owner)) continue;
    (void)platform.remove_file(directory / name);  // another user's leftover may stay
  }
}

Error swap_failed(std::string message, const platform::OsError& error) {
  return make_error(ErrorCode::kSwapFailed, std::move(message), platform::describe(error));
}

}  // namespace

std::string staging_file_name(std::uint64_t process_id, std::string_view token) {
  return std::string(kStagingPrefix) + std::to_string(process_id) + "." + std::string(token) +
         ".tmp";
}

std::string aside_file_name(std::uint64_t process_id, std::string_view token) {
  return std::string(kAsidePrefix) + std::to_string(process_id) + "." + std::string(token) + ".tmp";
}

std::optional<std::uint64_t> swap_file_owner(std::string_view name) {
  if (name.starts_with(kStagingPrefix)) {
    name.remove_prefix(kStagingPrefix.size());
  } else if (name.starts_with(kAsidePrefix)) {
    name.remove_prefix(kAsidePrefix.size());
  } else {
    return std::nullopt;
  }
  if (!name.ends_with(".tmp")) return std::nullopt;
  std::uint64_t pid = 0;
  auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
  if (error != std::errc() || end == name.data() || *end != '.') return std::nullopt;
  return pid;
}

std::string backup_file_name(platform::SwapPlatform& platform,
                             const std::filesystem::path& executable) {
  std::optional<std::string> name = platform.file_name_text(executable);
  return (name ? *name : std::string("app")) + ".old";
}

Status swap_executable(platform::SwapPlatform& platform, UpdateOutput& output,
                       std::span<const std::uint8_t> bytes, std::string_view expected_sha256) {
  std::string computed = base::hex_digest(base::sha256(bytes));
  if (!digest_text_matches(expected_sha256, computed)) {
    return make_error(ErrorCode::kDigestMismatch,
                      "Binary swap aborted: SHA-256 digest mismatch. Expected: " +
                          printable(expected_sha256) + ", Got: " + computed);
  }

  // The process's end waits for this swap (updater/swap_guard.h); once it has begun, no swap
  // starts.
  const SwapInFlight in_flight;
  if (!in_flight.admitted()) {
    return make_error(ErrorCode::kCancelled, "Binary swap not started: the program is ending");
  }

  platform::OsError os_error;
  std::optional<std::filesystem::path> executable = platform.current_executable(&os_error);
  if (!executable) {
    return swap_failed("Failed to resolve current running executable path", os_error);
  }
  const std::filesystem::path directory = executable->parent_path();
  if (directory.empty() || !executable->has_filename()) {
    return make_error(ErrorCode::kSwapFailed,
                      "Cannot determine parent directory of current executable");
  }

  if (auto error = platform.lock_swaps(directory)) {
    // Not one of the fixed messages: it says why, so a planted lock file can be found.
    return swap_failed(
        "Failed to lock the executable's directory for the swap: " + platform::describe(*error),
        *error);
  }
  SwapLock lock(platform);
  const std::string shown = printable(platform.display_text(*executable));
  if (!platform.names_running_program(*executable)) {
    return make_error(ErrorCode::kSwapSkipped,
                      "Binary swap skipped: " + shown +
                          " is no longer the running program (another update replaced it)");
  }
  remove_leftovers(platform, directory);
  const std::filesystem::path backup = directory / backup_file_name(platform, *executable);
  if (!platform.can_be_replaced_by_file(backup)) {
    return make_error(ErrorCode::kSwapFailed,
                      "Binary swap refused: " + printable(platform.display_text(backup)) +
                          " is a directory, not a backup file; remove it so that the previous "
                          "build can be kept there");
  }

  const std::uint64_t pid = platform.process_id();
  const std::filesystem::path staging = directory / staging_file_name(pid, platform.random_token());
  if (auto error = platform.write_new_file(staging, bytes, *executable)) {
    return swap_failed("Failed to write new binary to staging path", *error);
  }

  const std::filesystem::path aside = directory / aside_file_name(pid, platform.random_token());
  if (auto error = platform.set_aside(*executable, aside)) {
    (void)platform.remove_file(staging);
    return swap_failed("Failed to rename currently running executable to .old", *error);
  }

  if (auto error = platform.rename_replacing(staging, *executable)) {
    std::optional<platform::OsError> undo = platform.undo_set_aside(aside, *executable);
    (void)platform.remove_file(staging);
    platform.sync_directory(directory);
    if (undo && !platform.set_aside_keeps_executable()) {
      return make_error(ErrorCode::kRollbackFailed,
                        "Failed to swap new binary into place: " + platform::describe(*error) +
                            "; the rollback failed too (" + platform::describe(*undo) +
                            "): the program is now at " + printable(platform.display_text(aside)));
    }
    return make_error(
        ErrorCode::kSwapFailed,
        "Failed to swap new binary into place, rolled back: " + platform::describe(*error));
  }

  if (auto error = platform.rename_replacing(aside, backup)) {
    // The new program is in place, but the previous one has no backup name: put it back.
    std::optional<platform::OsError> undo = platform.rename_replacing(aside, *executable);
    platform.sync_directory(directory);
    if (undo) {
      return make_error(ErrorCode::kRollbackFailed,
                        "Failed to keep the previous executable as " +
                            printable(platform.display_text(backup)) + ": " +
                            platform::describe(*error) + "; the rollback failed too (" +
                            platform::describe(*undo) + "): the new program is at " + shown +
                            " and the previous one at " + printable(platform.display_text(aside)));
    }
    return make_error(ErrorCode::kSwapFailed, "Failed to keep the previous executable as " +
                                                  printable(platform.display_text(backup)) +
                                                  ", rolled back: " + platform::describe(*error));
  }
  // The previous build may have been a set-user-ID program: as a backup it must not stay one.
  // (It was runnable with those bits under the executable's own name a moment before.)
  if (platform.drop_privilege_bits(backup)) {
    (void)platform.remove_file(backup);  // no backup rather than a privileged one
  }
  platform.sync_directory(directory);
  output.out_line("[OTA UPDATER] Atomic binary swap successful. Updated binary in place: " +
                  printable(platform.display_text(*executable)));
  return {};
}

}  // namespace tolmark::updater
