// The file-system and process services the executable swap needs, behind one small interface
// so that the swap's steps and rollback run unchanged on POSIX (swap_posix.cc), on Windows
// (swap_win32.cc) and against a recording fake in tests (recording_swap_platform.h).
// Implementations are used by one update task at a time.
#ifndef TOLMARK_UPDATER_PLATFORM_SWAP_PLATFORM_H_
#define TOLMARK_UPDATER_PLATFORM_SWAP_PLATFORM_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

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
  // Creates `path` or truncates the file there, without following a symbolic link at `path`,
  // writes `bytes` and flushes them to disk. On POSIX the file gets the permission bits of
  // `permissions_from` (the running executable), so the swapped-in program can start.
  virtual std::optional<OsError> write_file(const std::filesystem::path& path,
                                            std::span<const std::uint8_t> bytes,
                                            const std::filesystem::path& permissions_from) = 0;
  // Whether anything is at `path` (its attributes can be read); a symbolic link counts itself.
  virtual bool exists(const std::filesystem::path& path) = 0;
  virtual std::optional<OsError> remove_file(const std::filesystem::path& path) = 0;
  // Renames `from` to `to`, replacing an existing `to`.
  virtual std::optional<OsError> rename_replacing(const std::filesystem::path& from,
                                                  const std::filesystem::path& to) = 0;
  // Makes the renames in `directory` durable (POSIX: fsync of the directory; no-op elsewhere).
  virtual void sync_directory(const std::filesystem::path& directory) = 0;
  // The last component of `path` as UTF-8 text, or nothing when it is not valid Unicode.
  virtual std::optional<std::string> file_name_text(const std::filesystem::path& path) = 0;
  // `path` as UTF-8 text, each piece that is not valid Unicode replaced by U+FFFD.
  virtual std::string display_text(const std::filesystem::path& path) = 0;
};

// The layer of the platform the program was built for.
std::shared_ptr<SwapPlatform> native_swap_platform();

}  // namespace tolmark::updater::platform

#endif  // TOLMARK_UPDATER_PLATFORM_SWAP_PLATFORM_H_
