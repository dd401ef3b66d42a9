// POSIX file operations of the swap. Beyond the plain steps, three things keep the swapped-in
// program sound: the staged file gets the running executable's permission bits (a file created
// with default bits would not be executable, and the next start would fail); its bytes are
// fsync'ed before any rename and the directory is fsync'ed after the renames (otherwise a crash
// could leave an empty or partial file under the program's name); and the staging path is
// opened with O_NOFOLLOW, so a symbolic link planted there is not followed to overwrite some
// other file. Tested by tests/updater/swap_posix_test.cc and tests/updater/self_update_test.cc.
#include "updater/platform/swap_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "updater/platform/utf8_text.h"

namespace tolmark::updater::platform {
namespace {

// Closes a descriptor on every path out of a function.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports the result (a deferred write error can surface here).
  int release_and_close() {
    int fd = fd_;
    fd_ = -1;
    return ::close(fd);
  }

 private:
  int fd_;
};

}  // namespace

OsError os_error_from_errno(int code) {
  char buffer[256] = {};
  // The GNU strerror_r returns the message, which may or may not be `buffer`.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return OsError{code, text};
}

std::optional<std::filesystem::path> PosixSwapPlatform::current_executable(OsError* error) {
  if (executable_override_) return *executable_override_;
  std::vector<char> buffer(256);
  while (true) {
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) {
      *error = os_error_from_errno(errno);
      return std::nullopt;
    }
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(n)));
    }
    buffer.resize(buffer.size() * 2);  // possibly cut short: try again with more room
  }
}

std::uint64_t PosixSwapPlatform::process_id() { return static_cast<std::uint64_t>(::getpid()); }

std::optional<OsError> PosixSwapPlatform::write_file(
    const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
    const std::filesystem::path& permissions_from) {
  mode_t mode = 0755;
  struct stat source;
  if (::stat(permissions_from.c_str(), &source) == 0) mode = source.st_mode & 07777;

  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return os_error_from_errno(errno);
  // fchmod, not the mode argument of open: the umask must not strip the executable bits.
  if (::fchmod(fd.get(), mode) != 0) return os_error_from_errno(errno);
  const std::uint8_t* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd.get(), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return os_error_from_errno(errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd.get()) != 0) return os_error_from_errno(errno);
  if (fd.release_and_close() != 0) return os_error_from_errno(errno);
  return std::nullopt;
}

bool PosixSwapPlatform::exists(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

std::optional<OsError> PosixSwapPlatform::remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return os_error_from_errno(errno);
  return std::nullopt;
}

std::optional<OsError> PosixSwapPlatform::rename_replacing(const std::filesystem::path& from,
                                                           const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return os_error_from_errno(errno);
  return std::nullopt;
}

void PosixSwapPlatform::sync_directory(const std::filesystem::path& directory) {
  Fd fd(::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());  // best effort: the renames themselves are done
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
