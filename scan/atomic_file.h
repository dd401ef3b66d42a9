// Replaces a file crash-safely: the contents go to a new temporary file in the same directory,
// which is flushed to the disk (fsync) and then renamed over the target, so a reader sees the
// old file or the new one, never a part. On any failure the temporary file is removed and the
// target is left as it was. The target must be absent or a regular file of this user (on
// Windows: absent or a regular file, not a link); anything else is refused untouched.
//
// Thread-safety: may be called from any thread (temporary names are unique per call).
// Tested by tests/scan/baseline_test.cc.
#ifndef TOLMARK_SCAN_ATOMIC_FILE_H_
#define TOLMARK_SCAN_ATOMIC_FILE_H_

#include <string>
#include <string_view>

#include "base/error.h"

namespace tolmark::scan {

enum class AtomicWriteError { kFailed };

// The message is the reason alone, such as "Permission denied".
base::Result<void, AtomicWriteError> write_file_atomically(const std::string& path,
                                                           std::string_view contents);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_ATOMIC_FILE_H_
