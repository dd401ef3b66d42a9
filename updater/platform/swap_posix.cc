// POSIX file operations of the swap. What keeps the swapped-in program sound:
// - the staging file is created with O_CREAT|O_EXCL|O_NOFOLLOW under a name no one can predict,
//   so nothing planted at that name (a symbolic link, another user's hard link) is written
//   through, and just before it is used it must still have one link and the expected owner;
// - it gets the running executable's owner and group back with fchown (possible as root) and
//   its permission bits with fchmod (not the mode argument of open: the umask must not strip
//   the executable bits); when the owner or group cannot be kept, set-user-ID and set-group-ID
//   are dropped, so another user's setuid program never becomes ours. File capabilities
//   (security.capability) are not carried over;
// - its bytes are fsync'ed before any rename, and the directory after the renames;
// - the swap lock is flock on a file of our own in the directory (".update_swap.lock", created
//   with O_NOFOLLOW and checked to be ours, so no other user can hold it), removed again by its
//   holder before the lock is released;
// - every step goes relative to the directory opened when the lock was taken (openat, linkat,
//   renameat, unlinkat), so a directory swapped for another in the middle of the swap does not
//   split the steps between two directories;
// - the previous executable keeps no set-user-ID or set-group-ID bit under its backup name;
// - set_aside is a hard link, so the executable's path names a complete program throughout.
#include "updater/platform/swap_posix.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "updater/platform/utf8_text.h"

namespace tolmark::updater::platform {

int PosixCalls::openat(int dir, const char* path, int flags, mode_t mode) {
  return ::openat(dir, path, flags, mode);
}
int PosixCalls::close(int fd) { return ::close(fd); }
ssize_t PosixCalls::write(int fd, const void* data, std::size_t size) {
  return ::write(fd, data, size);
}
int PosixCalls::fsync(int fd) { return ::fsync(fd); }
int PosixCalls::fchmod(int fd, mode_t mode) { return ::fchmod(fd, mode); }
int PosixCalls::fchown(int fd, uid_t owner, gid_t group) { return ::fchown(fd, owner, group); }
int PosixCalls::fstat(int fd, struct stat* info) { return ::fstat(fd, info); }
int PosixCalls::fstatat(int dir, const char* path, struct stat* info, int flags) {
  return ::fstatat(dir, path, info, flags);
}
int PosixCalls::fchmodat(int dir, const char* path, mode_t mode) {
  return ::fchmodat(dir, path, mode, 0);
}
int PosixCalls::linkat(int from_dir, const char* from, int to_dir, const char* to) {
  return ::linkat(from_dir, from, to_dir, to, 0);
}
int PosixCalls::renameat(int from_dir, const char* from, int to_dir, const char* to) {
  return ::renameat(from_dir, from, to_dir, to);
}
int PosixCalls::unlinkat(int dir, const char* path) { return ::unlinkat(dir, path, 0); }
int PosixCalls::flock(int fd, int operation) { return ::flock(fd, operation); }

OsError os_error_from_errno(int code) {
  char buffer[256] = {};
  // The GNU strerror_r returns the message, which may or may not be `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return OsError{code, text};
}

namespace {

OsError last_error() { return os_error_from_errno(errno); }

}  // namespace

PosixSwapPlatform::PosixSwapPlatform() : calls_(std::make_shared<PosixCalls>()) {}

PosixSwapPlatform::PosixSwapPlatform(std::filesystem::path executable,
                                     std::shared_ptr<PosixCalls> calls)
    : executable_override_(std::move(executable)), calls_(std::move(calls)) {
  struct stat info;
  if (::stat(executable_override_->c_str(), &info) == 0) {
    running_image_ = std::make_pair(info.st_dev, info.st_ino);
  }
}

PosixSwapPlatform::~PosixSwapPlatform() { unlock_swaps(); }

std::optional<std::filesystem::path> PosixSwapPlatform::current_executable(OsError* error) {
  if (executable_override_) return *executable_override_;
  std::vector<char> buffer(256);
  while (true) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      *error = last_error();
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
    }
    buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
  }
}

std::uint64_t PosixSwapPlatform::process_id() { return static_cast<std::uint64_t>(::getpid()); }

std::string PosixSwapPlatform::random_token() {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::random_device source;  // the kernel's random source
  std::string token;
  for (int word = 0; word < 2; ++word) {
    std::uint32_t bits = source();
    for (int i = 0; i < 8; ++i, bits >>= 4) token += kDigits[bits & 0x0f];
  }
  return token;
}

PosixSwapPlatform::At PosixSwapPlatform::at(const std::filesystem::path& path) const {
  if (dir_fd_ >= 0 && path.parent_path() == locked_directory_) {
    return At{dir_fd_, path.filename().native()};
  }
  return At{AT_FDCWD, path.native()};
}

std::optional<OsError> PosixSwapPlatform::lock_swaps(const std::filesystem::path& directory) {
  unlock_swaps();
  int dir = calls_->openat(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (dir < 0) return last_error();
  const auto deadline = std::chrono::steady_clock::now() + kLockWait;
  while (true) {
    // A file of our own, never one reached through a link or another user's: anyone may read a
    // directory, and so hold a lock on it, but no one else can open this file.
    int fd = calls_->openat(dir, kLockFileName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
      OsError error = last_error();
      calls_->close(dir);
      return error;
    }
    struct stat info;
    if (calls_->fstat(fd, &info) != 0) {
      OsError error = last_error();
      calls_->close(fd);
      calls_->close(dir);
      return error;
    }
    if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid() || info.st_nlink != 1) {
      calls_->close(fd);
      calls_->close(dir);
      return OsError{EPERM, std::string("the swap lock file ") + kLockFileName +
                                " belongs to another user or has another link"};
    }
    if (calls_->flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // The holder before us removes the file when it is done: the lock counts only while the
      // name still leads to the file we locked.
      struct stat named;
      if (calls_->fstatat(dir, kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
          named.st_dev == info.st_dev && named.st_ino == info.st_ino) {
        lock_fd_ = fd;
        dir_fd_ = dir;
        locked_directory_ = directory;
        return std::nullopt;
      }
      calls_->close(fd);
      continue;
    }
    OsError error = last_error();
    calls_->close(fd);
    if (error.code != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
      calls_->close(dir);
      if (error.code == EWOULDBLOCK) {
        error.text = "another update of this program is still swapping it";
      }
      return error;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

void PosixSwapPlatform::unlock_swaps() {
  if (lock_fd_ < 0) return;
  calls_->unlinkat(dir_fd_, kLockFileName);  // while still held: no one else locks this file
  calls_->close(lock_fd_);                   // closing the only descriptor releases the lock
  calls_->close(dir_fd_);
  lock_fd_ = -1;
  dir_fd_ = -1;
  locked_directory_.clear();
}

bool PosixSwapPlatform::names_running_program(const std::filesystem::path& executable) {
  struct stat at_path;
  const At place = at(executable);
  if (calls_->fstatat(place.dir, place.name.c_str(), &at_path, AT_SYMLINK_NOFOLLOW) != 0) {
    return false;
  }
  std::pair<dev_t, ino_t> image;
  if (running_image_) {
    image = *running_image_;
  } else {
    struct stat running;  // /proc/self/exe leads to the running file whatever its name now
    if (calls_->fstatat(AT_FDCWD, "/proc/self/exe", &running, 0) != 0) return false;
    image = {running.st_dev, running.st_ino};
  }
  return image == std::make_pair(at_path.st_dev, at_path.st_ino);
}

std::vector<std::string> PosixSwapPlatform::list_names(const std::filesystem::path& directory) {
  std::vector<std::string> names;
  if (dir_fd_ >= 0 && directory == locked_directory_) {
    int fd = ::dup(dir_fd_);
    DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (listing == nullptr) {
      if (fd >= 0) ::close(fd);
      return names;
    }
    ::rewinddir(listing);
    while (const struct dirent* entry = ::readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(listing);
    return names;
  }
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    names.push_back(it->path().filename().native());
  }
  return names;
}

bool PosixSwapPlatform::process_exists(std::uint64_t process_id) {
  if (process_id == 0 || process_id > static_cast<std::uint64_t>(INT_MAX)) return false;
  return ::kill(static_cast<pid_t>(process_id), 0) == 0 || errno == EPERM;
}

std::optional<OsError> PosixSwapPlatform::write_new_file(
    const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
    const std::filesystem::path& permissions_from) {
  struct stat source;
  const At from = at(permissions_from);
  if (calls_->fstatat(from.dir, from.name.c_str(), &source, 0) != 0) return last_error();
  const At place = at(path);
  int fd = calls_->openat(place.dir, place.name.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return last_error();  // nothing of ours is there: leave it alone
  // From here on the file is ours, and every failure removes it.
  auto fail = [&](OsError error) -> std::optional<OsError> {
    if (fd >= 0) calls_->close(fd);
    calls_->unlinkat(place.dir, place.name.c_str());
    return error;
  };

  mode_t mode = source.st_mode & 07777;
  uid_t owner = ::geteuid();
  if (source.st_uid != ::geteuid() || source.st_gid != ::getegid()) {
    if (calls_->fchown(fd, source.st_uid, source.st_gid) == 0) {
      owner = source.st_uid;
    } else {
      mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID);  // never our setuid file in their name
    }
  }
  if (calls_->fchmod(fd, mode) != 0) return fail(last_error());
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = calls_->write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail(n < 0 ? last_error() : os_error_from_errno(EIO));
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (calls_->fsync(fd) != 0) return fail(last_error());
  struct stat written;
  if (calls_->fstat(fd, &written) != 0) return fail(last_error());
  if (written.st_nlink != 1 || written.st_uid != owner) {
    return fail(OsError{EPERM, "the staging file gained another link or owner"});
  }
  int closed = calls_->close(fd);
  fd = -1;
  if (closed != 0) return fail(last_error());  // a deferred write error can surface here
  return std::nullopt;
}

std::optional<OsError> PosixSwapPlatform::set_aside(const std::filesystem::path& executable,
                                                    const std::filesystem::path& aside) {
  const At from = at(executable);
  const At to = at(aside);
  if (calls_->linkat(from.dir, from.name.c_str(), to.dir, to.name.c_str()) != 0) {
    return last_error();
  }
  return std::nullopt;
}

std::optional<OsError> PosixSwapPlatform::undo_set_aside(const std::filesystem::path& aside,
                                                         const std::filesystem::path&) {
  return remove_file(aside);
}

std::optional<OsError> PosixSwapPlatform::remove_file(const std::filesystem::path& path) {
  const At place = at(path);
  if (calls_->unlinkat(place.dir, place.name.c_str()) != 0) return last_error();
  return std::nullopt;
}

std::optional<OsError> PosixSwapPlatform::rename_replacing(const std::filesystem::path& from,
                                                           const std::filesystem::path& to) {
  const At source = at(from);
  const At target = at(to);
  if (calls_->renameat(source.dir, source.name.c_str(), target.dir, target.name.c_str()) != 0) {
    return last_error();
  }
  return std::nullopt;
}

void PosixSwapPlatform::sync_directory(const std::filesystem::path& directory) {
  if (dir_fd_ >= 0 && directory == locked_directory_) {
    calls_->fsync(dir_fd_);
    return;
  }
  int fd = calls_->openat(AT_FDCWD, directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
  if (fd < 0) return;  // best effort: the renames themselves are done
  calls_->fsync(fd);
  calls_->close(fd);
}

std::optional<OsError> PosixSwapPlatform::drop_privilege_bits(const std::filesystem::path& path) {
  const At place = at(path);
  struct stat info;
  if (calls_->fstatat(place.dir, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return last_error();
  }
  const mode_t mode = info.st_mode & 07777;
  if ((mode & (S_ISUID | S_ISGID)) == 0) return std::nullopt;
  if (calls_->fchmodat(place.dir, place.name.c_str(),
                       mode & ~static_cast<mode_t>(S_ISUID | S_ISGID)) != 0) {
    return last_error();
  }
  return std::nullopt;
}

bool PosixSwapPlatform::can_be_replaced_by_file(const std::filesystem::path& path) {
  const At place = at(path);
  struct stat info;
  if (calls_->fstatat(place.dir, place.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
    return true;  // nothing there (or nothing we can see): the rename decides
  }
  return !S_ISDIR(info.st_mode);
}

std::optional<std::string> PosixSwapPlatform::file_name_text(const std::filesystem::path& path) {
  std::string name = path.filename().native();
  if (!is_valid_utf8(name)) return std::nullopt;
  return name;
}

std::string PosixSwapPlatform::display_text(const std::filesystem::path& path) {
  return to_utf8_lossy(path.native());
}

std::shared_ptr<SwapPlatform> native_swap_platform() {
  return std::make_shared<PosixSwapPlatform>();
}

}  // namespace tolmark::updater::platform
