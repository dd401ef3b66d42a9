// The POSIX layer of the swap: /proc/self/exe, flock on a lock file of our own, openat with
// O_EXCL and O_NOFOLLOW, fchown/fchmod, fsync, linkat and renameat relative to the directory. Every
// system call that changes or checks the file system goes through PosixCalls, so a test can fail
// any one of them in turn (tests/support/updater/failing_posix_calls.h) without LD_PRELOAD. Exposed
// (rather than hidden behind native_swap_platform) so tests can also point it at a file of their
// own instead of the running executable. Tested by tests/updater/platform/swap_posix_test.cc and
// tests/updater/self_update_test.cc.
#ifndef TOLMARK_UPDATER_PLATFORM_SWAP_POSIX_H_
#define TOLMARK_UPDATER_PLATFORM_SWAP_POSIX_H_

#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

#include "updater/platform/swap_platform.h"

namespace tolmark::updater::platform {

// The system calls of the layer, each as the C library has it (-1 and errno on failure).
class PosixCalls {
 public:
  virtual ~PosixCalls() = default;
  virtual int openat(int dir, const char* path, int flags, mode_t mode);
  virtual int close(int fd);
  virtual ssize_t write(int fd, const void* data, std::size_t size);
  virtual int fsync(int fd);
  virtual int fchmod(int fd, mode_t mode);
  virtual int fchown(int fd, uid_t owner, gid_t group);
  virtual int fstat(int fd, struct stat* info);
  virtual int fstatat(int dir, const char* path, struct stat* info, int flags);
  virtual int fchmodat(int dir, const char* path, mode_t mode);
  virtual int linkat(int from_dir, const char* from, int to_dir, const char* to);
  virtual int renameat(int from_dir, const char* from, int to_dir, const char* to);
  virtual int unlinkat(int dir, const char* path);
  virtual int flock(int fd, int operation);
};

class PosixSwapPlatform : public SwapPlatform {
 public:
  // How long lock_swaps waits for another process's swap.
  static constexpr std::chrono::milliseconds kLockWait{10000};
  // The swap lock's file in the executable's directory; it exists only while a swap holds it.
  static constexpr const char* kLockFileName = ".update_swap.lock";

  PosixSwapPlatform();
  // For tests: `executable` stands in for the running executable (its file at construction is
  // "the running program"), and `calls` for the system calls.
  explicit PosixSwapPlatform(std::filesystem::path executable,
                             std::shared_ptr<PosixCalls> calls = std::make_shared<PosixCalls>());
  ~PosixSwapPlatform() override;

  std::optional<std::filesystem::path> current_executable(OsError* error) override;
  std::uint64_t process_id() override;
  std::string random_token() override;
  std::optional<OsError> lock_swaps(const std::filesystem::path& directory) override;
  void unlock_swaps() override;
  bool names_running_program(const std::filesystem::path& executable) override;
  std::vector<std::string> list_names(const std::filesystem::path& directory) override;
  bool process_exists(std::uint64_t process_id) override;
  std::optional<OsError> write_new_file(const std::filesystem::path& path,
                                        std::span<const std::uint8_t> bytes,
                                        const std::filesystem::path& permissions_from) override;
  std::optional<OsError> set_aside(const std::filesystem::path& executable,
                                   const std::filesystem::path& aside) override;
  std::optional<OsError> undo_set_aside(const std::filesystem::path& aside,
                                        const std::filesystem::path& executable) override;
  bool set_aside_keeps_executable() override { return true; }
  std::optional<OsError> remove_file(const std::filesystem::path& path) override;
  std::optional<OsError> rename_replacing(const std::filesystem::path& from,
                                          const std::filesystem::path& to) override;
  void sync_directory(const std::filesystem::path& directory) override;
  std::optional<std::string> file_name_text(const std::filesystem::path& path) override;
  std::string display_text(const std::filesystem::path& path) override;
  std::optional<OsError> drop_privilege_bits(const std::filesystem::path& path) override;
  bool can_be_replaced_by_file(const std::filesystem::path& path) override;

 private:
  // Where a path is reached: relative to the locked directory when it lies in it.
  struct At {
    int dir;
    std::string name;
  };
  At at(const std::filesystem::path& path) const;

  std::optional<std::filesystem::path> executable_override_;
  // The file the program runs from: device and inode (for tests, of the stand-in at start).
  std::optional<std::pair<dev_t, ino_t>> running_image_;
  std::shared_ptr<PosixCalls> calls_;
  int lock_fd_ = -1;
  int dir_fd_ = -1;  // the locked directory, opened once when the lock is taken
  std::filesystem::path locked_directory_;
};

// "{strerror(code)}" with `code` as the error code.
OsError os_error_from_errno(int code);

}  // namespace tolmark::updater::platform

#endif  // TOLMARK_UPDATER_PLATFORM_SWAP_POSIX_H_
