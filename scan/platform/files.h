// The file system and standard input as tolmark-scan uses them, behind one interface for POSIX
// (files_posix.cc) and Windows (files_win32.cc), so that the walk, the readers and the baseline
// writer are the same code on both.
//
// Paths are UTF-8 in the program. On Windows they go to the system as UTF-16: a path that is not
// valid UTF-8 fails with EILSEQ before the system sees it, and a directory entry whose name is
// not valid UTF-16 (a lone surrogate) is listed with U+FFFD in its place and marked, so that the
// walk reports it instead of opening some other file.
//
// Failures are errno values everywhere (on Windows the system's error mapped to the errno value
// of the same meaning), so that every reason printed is the same text on both systems.
//
// Links: a symbolic link (POSIX), or a reparse point that stands for another name (Windows:
// symbolic links and junctions), is a link; status() tells it apart unless asked to follow it.
//
// Thread-safety: every function may be called from any thread.
#ifndef TOLMARK_SCAN_PLATFORM_FILES_H_
#define TOLMARK_SCAN_PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tolmark::scan::platform {

enum class EntryKind { kFile, kDirectory, kLink, kSpecial };

// Which file an entry is, to recognise a directory seen twice (a link loop).
struct FileIdentity {
  // The device of a regular file that a listing typed by its name alone (ListingDetail::kTyped):
  // only its file number was seen.
  static constexpr std::uint64_t kAnyDevice = ~std::uint64_t{0};
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileStatus {
  EntryKind kind = EntryKind::kSpecial;
  std::uint64_t size = 0;  // kFile only
  FileIdentity identity;
  bool owned = true;            // owned by the effective user (POSIX; always true on Windows)
  bool world_readable = false;  // every user may read it (POSIX; false on Windows)
};

// The status of `path`, of the link itself unless `follow` (then of what it leads to).
// Returns 0 or an errno value.
int status(const std::string& path, bool follow, FileStatus& out);

// A directory being walked. On POSIX it holds the directory's descriptor: its entries are typed
// and opened relative to it (openat, fstatat), never through a path again, so a directory or
// file swapped for a link after the listing cannot lead the walk elsewhere. On Windows it holds
// the path; entries are opened by path, and each opened handle's identity is checked against
// what the listing saw.
class DirectoryHandle {
 public:
  DirectoryHandle() = default;
  ~DirectoryHandle();
  DirectoryHandle(const DirectoryHandle&) = delete;
  DirectoryHandle& operator=(const DirectoryHandle&) = delete;

  int fd = -1;       // POSIX: the open directory; -1 on Windows
  std::string path;  // as printed, for Windows and for messages
};

// Returned instead of an errno value when an entry is no longer what the listing saw: a
// directory or file replaced by a link (not followed), or by another file or directory.
inline constexpr int kReplacedSinceListed = -1;

struct DirectoryEntry {
  std::string name;
  bool valid_name = true;  // false: the system's name is not valid UTF-16 (Windows only)
  int error = 0;           // errno of a failed status; 0 when `status` holds
  FileStatus status;       // of the entry itself, links not followed
  // False for a regular file typed by the listing alone: `status` holds its kind and its
  // identity (device FileIdentity::kAnyDevice), not its size (0) nor its owner and mode.
  bool sized = true;
};

// How much a listing learns of each entry.
enum class ListingDetail {
  kStatus,  // every entry's status, read relative to the directory
  // Regular files are typed by the system's listing alone where it can (Linux 5.8 and later,
  // which tells a mount point: d_type, and the file number d_ino once the directory's own
  // entry shows that the listing's numbers are the file system's): a file then costs no status
  // call before it is opened, and open_file_at checks it by its file number. Every other entry
  // as kStatus.
  kTyped,
};

// Opens the directory `path` named on the command line (links followed: the user chose it).
// Returns 0 or an errno value (ENOTDIR when it is not a directory).
int open_directory(const std::string& path, DirectoryHandle& out, FileIdentity& identity);

// Opens entry `name` of `parent` as a directory, following a link only with `follow`, and
// checks that it is the directory `expected` that the listing saw. Returns 0, an errno value
// or kReplacedSinceListed.
int open_subdirectory(const DirectoryHandle& parent, const std::string& name, bool follow,
                      const FileIdentity& expected, DirectoryHandle& out);

// The entries of `directory`, without "." and "..", in the system's order, each with its status
// read relative to the directory (as `detail` says). Returns 0 or an errno value; on a failure
// after the first names, those already read are kept in `out`.
int list_directory(const DirectoryHandle& directory, std::vector<DirectoryEntry>& out,
                   ListingDetail detail = ListingDetail::kStatus);

// The status of what entry `name` of `directory` leads to (a link followed).
int status_followed(const DirectoryHandle& directory, const std::string& name, FileStatus& out);

// The descriptor of standard input.
inline constexpr int kStandardInput = 0;

// Opens `path` for reading as a descriptor for read_some() and close_file(). With `regular`,
// the file was seen as a regular file: it is opened without blocking (it may have been replaced
// by a FIFO since) and fails with ENODEV when it is not a regular file any more; `size` is then
// its size at opening, and the descriptor may stay non-blocking (read_file_some copes). A directory
// fails with EISDIR. Returns 0 or an errno value.
int open_file(const std::string& path, bool regular, int& fd, std::uint64_t& size);
// Opens entry `name` of `parent`, found regular by the listing, as open_file does for a
// regular file, following a link only with `follow`; the file opened must be the one the
// listing saw (`expected`), or kReplacedSinceListed is returned and nothing is read. A file
// that is a mount point (Linux) is taken as it is: nothing can be renamed over it or remove it
// while it is mounted, and a listing sees the number of the file it covers.
int open_file_at(const DirectoryHandle& parent, const std::string& name, bool follow,
                 const FileIdentity& expected, int& fd, std::uint64_t& size);
void close_file(int fd);

// Reads up to `size` bytes: the count, 0 at the end, or -1 with errno set (EINTR included, for
// the caller to retry). Once the run is interrupted (interrupt.h), -1 with ECANCELED, also for a
// read that was waiting (on Windows, one that was waiting ends as the system lets it).
long long read_some(int fd, char* into, std::size_t size);
// As read_some, for a regular file from open_file or open_file_at: it is never waited on, so
// only the interruption flag is checked before the read (no poll beside it), and a read that
// answers EAGAIN switches the file to blocking reads and is made again.
long long read_file_some(int fd, char* into, std::size_t size);

// Whether standard input is a terminal (a console on Windows).
bool standard_input_is_terminal();

// Whether `text` matches the glob `pattern` (*, ?, [...] with ! and ranges, \ escapes; a "/" is
// matched by * and ? like any other character), as POSIX fnmatch with no flags.
bool glob_matches(const std::string& pattern, const std::string& text);

// Replaces `path` crash-safely: the contents go to a new temporary file in the same directory,
// which is flushed to the disk and renamed over the target, so a reader sees the old file or
// the new one, never a part. On a failure the temporary file is removed and the target left as
// it was. Returns 0 or an errno value.
int replace_file(const std::string& path, std::string_view contents);

}  // namespace tolmark::scan::platform

#endif  // TOLMARK_SCAN_PLATFORM_FILES_H_
