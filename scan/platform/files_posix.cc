// The POSIX file system: lstat/stat, open/read, isatty, fnmatch, and the replacement by open
// with O_EXCL, write, fsync and rename. The walk goes through directory descriptors: openat
// with O_DIRECTORY and O_NOFOLLOW (unless --follow), fdopendir, fstatat, and every opened
// directory or file is checked by fstat to be the one the listing saw (device and inode). The
// directory is synced after the rename on a best-effort basis, as the rename itself has already
// happened.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
#include <sys/syscall.h>
#endif

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "scan/platform/files.h"
#include "scan/platform/interrupt.h"

namespace tolmark::scan::platform {
namespace {

std::atomic<unsigned> temporary_counter{0};

// openat, read and close of the files a scan reads, made without the C library's wrappers where
// the system allows: once a process has a second thread, each wrapped call marks the thread
// cancellable and back, two atomic operations a call, about 3% of the CPU time of a two-thread
// scan of many small files. No thread of this program is ever cancelled. ThreadSanitizer
// follows descriptors through the wrappers only, so its builds keep them.
#if defined(__linux__) && !defined(__SANITIZE_THREAD__)
int plain_openat(int directory, const char* name, int flags) {
  return static_cast<int>(::syscall(SYS_openat, directory, name, flags, 0));
}
ssize_t plain_read(int fd, char* into, std::size_t size) {
  return static_cast<ssize_t>(::syscall(SYS_read, fd, into, size));
}
int plain_close(int fd) { return static_cast<int>(::syscall(SYS_close, fd)); }
#else
int plain_openat(int directory, const char* name, int flags) {
  return ::openat(directory, name, flags);
}
ssize_t plain_read(int fd, char* into, std::size_t size) { return ::read(fd, into, size); }
int plain_close(int fd) { return ::close(fd); }
#endif

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

}  // namespace

namespace {

void fill_status(const struct stat& status, FileStatus& out) {
  if (S_ISLNK(status.st_mode)) {
    out.kind = EntryKind::kLink;
  } else if (S_ISDIR(status.st_mode)) {
    out.kind = EntryKind::kDirectory;
  } else if (S_ISREG(status.st_mode)) {
    out.kind = EntryKind::kFile;
  } else {
    out.kind = EntryKind::kSpecial;
  }
  out.size = static_cast<std::uint64_t>(status.st_size);
  out.identity = FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                              static_cast<std::uint64_t>(status.st_ino)};
  // Asked once: the program never changes its user, and a listing would otherwise ask per entry.
  static const uid_t effective_user = ::geteuid();
  out.owned = status.st_uid == effective_user;
  out.world_readable = (status.st_mode & S_IROTH) != 0;
}

// Files this large are read with a wider read-ahead, which pays for its call on a cold cache;
// for a smaller file the kernel's own read-ahead already covers it.
constexpr off_t kSequentialAdviceBytes = 1024 * 1024;

// A regular file stays non-blocking after the open: reads of regular files do not heed
// O_NONBLOCK, so clearing it would cost two fcntl calls a file for nothing; read_file_some clears
// it should a read ever answer EAGAIN.
void prepare_regular(int fd, const struct stat& status) {
  if (status.st_size >= kSequentialAdviceBytes) ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}

FileIdentity identity_of(const struct stat& status) {
  return FileIdentity{static_cast<std::uint64_t>(status.st_dev),
                      static_cast<std::uint64_t>(status.st_ino)};
}

// Whether the opened file is the one a listing saw as `expected` (whose device may be unknown).
bool is_listed_file(const FileIdentity& expected, const struct stat& status) {
  const FileIdentity actual = identity_of(status);
  return expected.file == actual.file &&
         (expected.device == FileIdentity::kAnyDevice || expected.device == actual.device);
}

// Whether the open file is the root of a mount (a file mounted over another one).
bool is_mount_root([[maybe_unused]] int fd) {
#ifdef STATX_ATTR_MOUNT_ROOT
  struct statx status {};
  return ::statx(fd, "", AT_EMPTY_PATH, 0, &status) == 0 &&
         (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0 &&
         (status.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
#else
  return false;
#endif
}

// Whether is_mount_root can tell (Linux 5.8 and later): a listing types files by name alone
// only then, since it sees the number of the file a mount covers, not the mounted one's.
bool mount_roots_known() {
#ifdef STATX_ATTR_MOUNT_ROOT
  static const bool known = [] {
    struct statx status {};
    return ::statx(AT_FDCWD, "/", 0, 0, &status) == 0 &&
           (status.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0;
  }();
  return known;
#else
  return false;
#endif
}

}  // namespace

int status(const std::string& path, bool follow, FileStatus& out) {
  struct stat status {};
  if ((follow ? ::stat(path.c_str(), &status) : ::lstat(path.c_str(), &status)) != 0) return errno;
  fill_status(status, out);
  return 0;
}

DirectoryHandle::~DirectoryHandle() {
  if (fd >= 0) ::close(fd);
}

int open_directory(const std::string& path, DirectoryHandle& out, FileIdentity& identity) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errno;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return error;
  }
  out.fd = fd;
  out.path = path;
  identity = identity_of(status);
  return 0;
}

int open_subdirectory(const DirectoryHandle& parent, const std::string& name, bool follow,
                      const FileIdentity& expected, DirectoryHandle& out) {
  const int fd = ::openat(parent.fd, name.c_str(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno == ELOOP || errno == ENOTDIR ? kReplacedSinceListed : errno;
  struct stat status {};
  if (::fstat(fd, &status) != 0 || identity_of(status) != expected) {
    ::close(fd);
    return kReplacedSinceListed;
  }
  out.fd = fd;
  return 0;
}

int list_directory(const DirectoryHandle& directory, std::vector<DirectoryEntry>& out,
                   ListingDetail detail) {
  // fdopendir takes the descriptor over: it gets a copy, so the handle keeps its own.
  const int copy = ::fcntl(directory.fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return errno;
  DIR* listing = ::fdopendir(copy);
  if (listing == nullptr) {
    const int error = errno;
    ::close(copy);
    return error;
  }
  // A typed listing trusts d_ino only once the directory's own entry "." shows the file
  // system's number (some file systems, FUSE ones among them, make numbers up for readdir);
  // until then, and for a directory without that entry, every file gets its status.
  ino_t own_number = 0;
  bool numbers_trusted = false;
  std::vector<std::size_t> typed;  // entries of `out` typed by the listing alone
  if (detail == ListingDetail::kTyped && !mount_roots_known()) detail = ListingDetail::kStatus;
  if (detail == ListingDetail::kTyped) {
    struct stat status {};
    if (::fstat(directory.fd, &status) == 0) own_number = status.st_ino;
  }
  errno = 0;
  while (const dirent* item = ::readdir(listing)) {
    const std::string_view name = item->d_name;
    if (name == ".") {
      numbers_trusted = own_number != 0 && item->d_ino == own_number;
    } else if (name != "..") {
      DirectoryEntry entry;
      entry.name = std::string(name);
#ifdef _DIRENT_HAVE_D_TYPE
      if (detail == ListingDetail::kTyped && item->d_type == DT_REG) {
        entry.sized = false;
        entry.status.kind = EntryKind::kFile;
        entry.status.identity =
            FileIdentity{FileIdentity::kAnyDevice, static_cast<std::uint64_t>(item->d_ino)};
        typed.push_back(out.size());
        out.push_back(std::move(entry));
        errno = 0;
        continue;
      }
#endif
      struct stat status {};
      if (::fstatat(directory.fd, item->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.error = errno;
      } else {
        fill_status(status, entry.status);
      }
      out.push_back(std::move(entry));
    }
    errno = 0;
  }
  const int read_error = errno;
  ::closedir(listing);
  if (!numbers_trusted) {
    for (const std::size_t i : typed) {
      DirectoryEntry& entry = out[i];
      struct stat status {};
      entry.sized = true;
      entry.status = FileStatus{};
      if (::fstatat(directory.fd, entry.name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        entry.error = errno;
      } else {
        fill_status(status, entry.status);
      }
    }
  }
  return read_error;
}

int status_followed(const DirectoryHandle& directory, const std::string& name, FileStatus& out) {
  struct stat status {};
  if (::fstatat(directory.fd, name.c_str(), &status, 0) != 0) return errno;
  fill_status(status, out);
  return 0;
}

int open_file_at(const DirectoryHandle& parent, const std::string& name, bool follow,
                 const FileIdentity& expected, int& fd, std::uint64_t& size) {
  // Without blocking: a FIFO put in the file's place must not hang the worker.
  fd = plain_openat(parent.fd, name.c_str(),
                    O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return errno == ELOOP ? kReplacedSinceListed : errno;
  struct stat status {};
  int error = 0;
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    error = ENODEV;
  } else if (!is_listed_file(expected, status) && !is_mount_root(fd)) {
    error = kReplacedSinceListed;
  }
  if (error != 0) {
    plain_close(fd);
    return error;
  }
  size = static_cast<std::uint64_t>(status.st_size);
  prepare_regular(fd, status);
  return 0;
}

int open_file(const std::string& path, bool regular, int& fd, std::uint64_t& size) {
  fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | (regular ? O_NONBLOCK : 0));
  if (fd < 0) return errno;
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    return regular ? ENODEV : error;
  }
  if (S_ISDIR(status.st_mode) || (regular && !S_ISREG(status.st_mode))) {
    ::close(fd);
    return regular ? ENODEV : EISDIR;
  }
  size = static_cast<std::uint64_t>(status.st_size);
  if (regular) prepare_regular(fd, status);
  return 0;
}

void close_file(int fd) { plain_close(fd); }

long long read_some(int fd, char* into, std::size_t size) {
  // Once interruptions are caught, the read waits for the input or the self-pipe, whichever
  // comes first (a regular file is always ready, so this costs one poll per read).
  const int interrupted = interruption_descriptor();
  if (interrupted >= 0 && fd >= 0) {
    struct pollfd watched[2] = {{fd, POLLIN, 0}, {interrupted, POLLIN, 0}};
    while (::poll(watched, 2, -1) < 0 && errno == EINTR) {
    }
    if ((watched[1].revents & POLLIN) != 0) {
      errno = ECANCELED;
      return -1;
    }
  }
  return ::read(fd, into, size);
}

long long read_file_some(int fd, char* into, std::size_t size) {
  // A regular file is never waited on, so the flag is enough: no poll beside each read.
  if (interruption() != 0) {
    errno = ECANCELED;
    return -1;
  }
  const ssize_t got = plain_read(fd, into, size);
  if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
    // Opened without blocking (open_file) on a file system that does heed it for regular
    // files: block from now on.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) != 0 && ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0) {
      return ::read(fd, into, size);
    }
    errno = EAGAIN;
  }
  return got;
}

bool standard_input_is_terminal() { return ::isatty(STDIN_FILENO) == 1; }

bool glob_matches(const std::string& pattern, const std::string& text) {
  return ::fnmatch(pattern.c_str(), text.c_str(), 0) == 0;
}

int replace_file(const std::string& path, std::string_view contents) {
  const std::filesystem::path target(path);
  std::filesystem::path directory = target.parent_path();
  if (directory.empty()) directory = ".";
  if (!target.has_filename()) return EISDIR;

  std::string temporary;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temporary =
        (directory / ("." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) +
                      "-" + std::to_string(temporary_counter.fetch_add(1))))
            .string();
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && (errno != EEXIST || attempt == 100)) return errno;
  }

  int error_number = 0;
  if (!write_all(fd, contents) || ::fsync(fd) != 0) error_number = errno;
  if (::close(fd) != 0 && error_number == 0) error_number = errno;
  if (error_number == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error_number = errno;
  if (error_number != 0) {
    ::unlink(temporary.c_str());
    return error_number;
  }
  const int directory_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory_fd >= 0) {
    ::fsync(directory_fd);
    ::close(directory_fd);
  }
  return 0;
}

}  // namespace tolmark::scan::platform
