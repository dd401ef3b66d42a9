// The loader of libarchive_functions.h: the library is opened at most once per process and the
// answer kept.
#include "archives/libarchive_functions.h"

namespace tolmark::archives {

std::string load_libarchive() {
  static const std::string error = base::load_shared_functions(
      TOLMARK_LIBARCHIVE_SONAME, [](const base::SharedLibrary& library, std::string& error) {
        TOLMARK_LIBARCHIVE_FUNCTIONS(TOLMARK_LOAD_SHARED_FUNCTION)
      });
  return error;
}

}  // namespace tolmark::archives
