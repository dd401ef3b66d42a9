// The walk: turns the command line's PATHs into the inputs to scan, one at a time and in a
// deterministic order.
//
// Order: PATHs in command-line order; inside a directory, paths in byte order of the whole
// path (a directory's entries are sorted with a "/" after each directory name, so "a.txt"
// comes before "a/b", exactly as sorting the full paths would put them).
//
// Skipped and counted: ".git" directories; symbolic links unless --follow (with --follow a
// link to a directory that is already being walked above it is a loop: noted, not entered; and
// a directory already walked by another path is not walked again, so links that fan out
// and join again, a DAG, cost each directory once, not once per path);
// special files (FIFOs, sockets, devices), never opened; paths that match an --exclude glob;
// files larger than --max-filesize (noted). A PATH named on the command line is always taken,
// a symbolic link or a FIFO included; excludes apply to what the walk finds inside it.
// Binary files are recognised by the reader, which sees their first bytes.
//
// A directory that cannot be listed or a PATH that does not exist is an error item: the
// reason is printed with the path and the walk goes on.
//
// Races: each directory is opened relative to its opened parent (POSIX: openat with
// O_DIRECTORY, and O_NOFOLLOW unless --follow) and must be the directory its parent's listing
// saw; a file item carries its opened parent, its name and the identity the listing saw, for
// platform::open_file_at. A directory or file swapped for a link, or for anything else, after
// the listing is an error item ("replaced after it was listed"), never followed or read.
//
// Sizes: a walk made with `need_sizes` false does not ask each file for its status where the
// system's listing types it (platform::ListingDetail::kTyped): such an item's size is unknown
// (`sized` false), and the worker learns it when it opens the file. With --max-filesize every
// size is needed.
//
// Memory: one sorted listing per directory on the current branch of the tree.
// Thread-safety: a Walker is used by one thread. Tested by tests/scan/cli_test.cc.
#ifndef TOLMARK_SCAN_WALKER_H_
#define TOLMARK_SCAN_WALKER_H_

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scan/options.h"
#include "scan/platform/files.h"

namespace tolmark::scan {

struct WalkItem {
  enum class Kind {
    kFile,   // a file to read (a FIFO or device only when named on the command line)
    kStdin,  // standard input
    kNote,   // a message for standard error, not a failure
    kError,  // an input that could not be read: printed, and the scan is partial
  };
  Kind kind = Kind::kFile;
  std::string path;     // as printed
  std::string message;  // kNote and kError: the text after "path: "
  bool regular = true;  // kFile: a regular file, whose size is known (when `sized`)
  std::uint64_t size = 0;
  bool sized = true;  // kFile, regular: `size` holds the size the listing saw
  // kFile found inside a walked directory: opened with platform::open_file_at(*parent, name,
  // follow, identity, ...). Null for a PATH named on the command line, opened by its path.
  std::shared_ptr<const platform::DirectoryHandle> parent;
  std::string name;
  platform::FileIdentity identity;
};

struct WalkCounts {
  std::uint64_t git_directories = 0;
  std::uint64_t symlinks = 0;
  std::uint64_t special_files = 0;
  std::uint64_t excluded = 0;
  std::uint64_t too_large = 0;
  std::uint64_t loops = 0;
  std::uint64_t repeated_directories = 0;  // --follow: reached again by another path
};

class Walker {
 public:
  // With `need_sizes` false, a regular file's item may come without its size (see above).
  explicit Walker(const ScanOptions& options, bool need_sizes = true);
  // The next input, or nullopt when the walk is over.
  std::optional<WalkItem> next();
  const WalkCounts& counts() const { return counts_; }

 private:
  struct Entry {
    std::string name;
    bool is_directory = false;
    bool is_regular = false;
    bool is_symlink = false;  // a link that is not followed
    bool is_loop = false;
    bool invalid_name = false;  // the system's name is not valid UTF-16 (Windows)
    std::uint64_t size = 0;
    bool sized = true;
    platform::FileIdentity identity;  // of what the walk will open (a link's target with --follow)
    int error = 0;                    // errno of a failed stat
  };
  struct Frame {
    std::string path;
    platform::FileIdentity identity;
    std::shared_ptr<const platform::DirectoryHandle> directory;
    std::vector<Entry> entries;
    std::size_t next = 0;
  };

  std::optional<WalkItem> start_path(const std::string& path);
  std::optional<WalkItem> enter_directory(std::shared_ptr<platform::DirectoryHandle> directory,
                                          const platform::FileIdentity& identity);
  std::optional<WalkItem> visit(const Frame& parent, const Entry& entry);
  std::optional<WalkItem> file_item(std::string path, std::uint64_t size);
  bool excluded(const std::string& path, const std::string& name) const;
  bool on_stack(const platform::FileIdentity& identity) const;
  // Whether `a` comes before `b` in the walk (the order of the header's comment).
  static bool sorts_before(const Entry& a, const Entry& b);

  const ScanOptions& options_;
  const platform::ListingDetail detail_;
  std::size_t next_path_ = 0;
  std::deque<Frame> stack_;  // a deque: a frame stays in place while frames above it come and go
  // --follow: every directory entered, by (device, file), to enter each once.
  std::set<std::pair<std::uint64_t, std::uint64_t>> entered_;
  WalkCounts counts_;
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_WALKER_H_
