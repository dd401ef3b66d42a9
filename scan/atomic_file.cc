// The replacement itself is the platform's (scan/platform/files.h); this wraps its errno value in
// the error type the baseline writer reports.
#include "scan/atomic_file.h"

#include <cstring>

#include "scan/platform/files.h"

namespace tolmark::scan {

base::Result<void, AtomicWriteError> write_file_atomically(const std::string& path,
                                                           std::string_view contents) {
  if (const int error = platform::replace_file(path, contents); error != 0) {
    return base::make_error(AtomicWriteError::kFailed, std::strerror(error));
  }
  return {};
}

}  // namespace tolmark::scan
