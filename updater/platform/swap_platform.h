// The file-system and process services the executable swap needs, behind one small interface
// so that the swap's steps and rollback run unchanged on POSIX (swap_posix.cc), on Windows
// (swap_win32.cc) and against a recording fake in tests
// (tests/support/updater/recording_swap_platform.h).
//
// The one step that differs in kind is set_aside: on POSIX the running executable's file gets a
// second name (a hard link) and the new file is then renamed over the executable's path in one
// atomic step, so that path always names a complete program; on Windows, where a running
// executable cannot be replaced, the file is moved to the new name and the new file moved into
// its place (two MoveFileExW steps, with a moment in between with no file at the path).
// Implementations are used by one update task at a time.
#ifndef TOLMARK_UPDATER_PLATFORM_SWAP_PLATFORM_H_
#define TOLMARK_UPDATER_PLATFORM_SWAP_PLATFORM_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tolmark::updater::platform {

// A failed system call: the operating system's error code and its message text.
struct OsError {
  long code = 0;
  std::string text;  // the system's message, without the code
};

// "{text} (os error {code})"
std::string describe(const OsError& error);

class SwapPlatform {
 public:
  virtual ~SwapPlatform() = default;

  // Full path of the running executable.
  virtual std::optional<std::filesystem::path> current_executable(OsError* error) = 0;
  virtual std::uint64_t process_id() = 0;
  // 16 lower-case hex digits from the system's random source, for names no one can predict.
  virtual std::string random_token() = 0;

  // Takes the lock that lets one swap at a time run in `directory`, among all processes; waits
  // a bounded time for a swap that holds it. Held until unlock_swaps().
  virtual std::optional<OsError> lock_swaps(const std::filesystem::path& directory) = 0;
  virtual void unlock_swaps() = 0;
  // Whether `executable` still names the file this process was started from: false once another
  // swap has put a new file there.
  virtual bool names_running_program(const std::filesystem::path& executable) = 0;
  // The names in `directory` (best effort: empty when it cannot be read).
  virtual std::vector<std::string> list_names(const std::filesystem::path& directory) = 0;
  virtual bool process_exists(std::uint64_t process_id) = 0;

  // Creates `path` as a new file (failing when anything is there, never through a link),
  // writes `bytes` and flushes them to disk. The file gets the permission bits of
  // `permissions_from` (the running executable) and, where the system has them, its owner and
  // group; when the owner or group cannot be kept, the set-user-ID and set-group-ID bits are
  // dropped, so no one's privileges pass to another user's file. Before it returns it checks
  // that the file still has one link and the expected owner. On any failure it removes what it
  // created.
  virtual std::optional<OsError> write_new_file(const std::filesystem::path& path,
                                                std::span<const std::uint8_t> bytes,
                                                const std::filesystem::path& permissions_from) = 0;
  // Makes the new name `aside` refer to the executable's file (see above); `executable` keeps
  // naming it only where set_aside_keeps_executable().
  virtual std::optional<OsError> set_aside(const std::filesystem::path& executable,
                                           const std::filesystem::path& aside) = 0;
  // Undoes set_aside: removes the extra name, or moves the file back to `executable`.
  virtual std::optional<OsError> undo_set_aside(const std::filesystem::path& aside,
                                                const std::filesystem::path& executable) = 0;
  virtual bool set_aside_keeps_executable() = 0;
  virtual std::optional<OsError> remove_file(const std::filesystem::path& path) = 0;
  // Renames `from` to `to`, replacing an existing `to` in one step.
  virtual std::optional<OsError> rename_replacing(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) = 0;
  // Makes the renames in `directory` durable (POSIX: fsync of the directory; no-op elsewhere).
  virtual void sync_directory(const std::filesystem::path& directory) = 0;
  // The last component of `path` as UTF-8 text, or nothing when it is not valid Unicode.
  virtual std::optional<std::string> file_name_text(const std::filesystem::path& path) = 0;
  // `path` as UTF-8 text, each piece that is not valid Unicode replaced by U+FFFD.
  virtual std::string display_text(const std::filesystem::path& path) = 0;
  // Clears the set-user-ID and set-group-ID bits of the file at `path` (the previous
  // executable, before it becomes the backup), so no superseded privileged program stays
  // runnable. Nothing to do where the system has no such bits.
  virtual std::optional<OsError> drop_privilege_bits(const std::filesystem::path&) {
    return std::nullopt;
  }
  // False when something a file cannot be renamed over (a directory) is at `path`.
  virtual bool can_be_replaced_by_file(const std::filesystem::path&) { return true; }
};

// The layer of the platform the program was built for.
std::shared_ptr<SwapPlatform> native_swap_platform();

}  // namespace tolmark::updater::platform

#endif  // TOLMARK_UPDATER_PLATFORM_SWAP_PLATFORM_H_
