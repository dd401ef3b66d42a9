// The replacement itself is the platform's (scan/platform/files.h); this refuses targets that are
// not this user's regular files and wraps errno values in the error type the baseline writer
// reports.
#include "scan/atomic_file.h"

#include <cerrno>
#include <cstring>

#include "scan/platform/files.h"

namespace tolmark::scan {

base::Result<void, AtomicWriteError> write_file_atomically(const std::string& path,
                                                           std::string_view contents) {
  // Only a new file or a regular file of this user is replaced: a rename over a device node, a
  // link (to /proc/self/fd/1, say) or another user's file would put a regular file in its place.
  platform::FileStatus target;
  if (const int error = platform::status(path, false, target); error == 0) {
    if (target.kind == platform::EntryKind::kDirectory) {
      return base::make_error(AtomicWriteError::kFailed, std::strerror(EISDIR));
    }
    if (target.kind != platform::EntryKind::kFile) {
      return base::make_error(AtomicWriteError::kFailed,
                              "not a regular file (a link, device or other special file is "
                              "never replaced)");
    }
    if (!target.owned) {
      return base::make_error(AtomicWriteError::kFailed, "the file belongs to another user");
    }
  } else if (error != ENOENT) {
    return base::make_error(AtomicWriteError::kFailed, std::strerror(error));
  }
  if (const int error = platform::replace_file(path, contents); error != 0) {
    return base::make_error(AtomicWriteError::kFailed, std::strerror(error));
  }
  return {};
}

}  // namespace tolmark::scan
