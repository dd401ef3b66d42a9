// The walk through an archive: every member that holds bytes is handed to the caller as a
// stream, with its path through each archive ("outer.tar.gz!inner.zip!people.csv"), and
// members that are archives themselves are opened in turn, down to Limits::max_depth.
//
// Streams all the way: a nested archive is read from its parent's member as the parent is
// decompressed, never unpacked to a file or held whole, so memory stays flat (one buffer and
// libarchive's state per open level) whatever the archive holds.
//
// Bombs: the bytes expanded from one outer archive (every level counted), the ratio of those
// bytes to the compressed bytes read, the number of members and the depth are bounded. The
// first limit crossed stops the walk of the whole archive with a problem naming the member
// where it happened; the member being read sees its end there.
//
// Nothing is ever written: a member called "../../etc/passwd" is only a name in the path.
// Encrypted members are reported, not read. A damaged or truncated archive is reported with
// libarchive's reason after the members read before the damage.
//
// Thread-safety: walk_archive may run on several threads at once, each with its own source.
// Tested by tests/archives/archive_walk_test.cc; fuzzed by tests/archives/fuzz/.
#ifndef TOLMARK_ARCHIVES_ARCHIVE_WALK_H_
#define TOLMARK_ARCHIVES_ARCHIVE_WALK_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace tolmark::archives {

struct Limits {
  std::size_t max_depth = 4;                         // archives inside archives, the outer one is 1
  std::uint64_t max_bytes = std::uint64_t{1} << 30;  // bytes expanded from one outer archive
  // Expanded bytes per compressed byte; checked once more than ratio_floor bytes expanded, so
  // that small, very repetitive files are not taken for bombs.
  std::uint64_t max_ratio = 1000;
  std::uint64_t ratio_floor = std::uint64_t{16} << 20;
  std::uint64_t max_members = 100000;  // members of every level together
};

// Reads up to `size` bytes into `into`: the count, 0 at the end, or -1 with errno set.
using Reader = std::function<long long(char* into, std::size_t size)>;

// The outer archive's bytes. `seek` (may be empty) moves to an offset as lseek() does and
// returns the new offset or -1; zip's central directory and 7z need it.
struct Source {
  Reader read;
  std::function<long long(long long offset, int whence)> seek;
};

class Visitor {
 public:
  virtual ~Visitor() = default;
  // A member to scan, read to its end (or not at all) before member() returns.
  virtual void member(const std::string& path, const Reader& read) = 0;
  // A member not read, or the reason the walk stopped: the scan is incomplete.
  virtual void problem(const std::string& path, const std::string& reason) = 0;
};

// Walks the archive `path` (the name its members' paths start with) read from `source`.
void walk_archive(const Source& source, const std::string& path, const Limits& limits,
                  Visitor& visitor);

}  // namespace tolmark::archives

#endif  // TOLMARK_ARCHIVES_ARCHIVE_WALK_H_
