// The loaders of the database client libraries (libpq_functions.h, mariadb_functions.h,
// sqlite_functions.h). Each library is opened at most once per process; the answer, success
// or the reason of the failure, is kept.
#include "db/libpq_functions.h"
#include "db/mariadb_functions.h"
#include "db/sqlite_functions.h"

namespace tolmark::db {

std::string load_libpq() {
  static const std::string error = base::load_shared_functions(
      TOLMARK_LIBPQ_SONAME, [](const base::SharedLibrary& library, std::string& error) {
        TOLMARK_LIBPQ_FUNCTIONS(TOLMARK_LOAD_SHARED_FUNCTION)
      });
  return error;
}

std::string load_mariadb() {
  static const std::string error = base::load_shared_functions(
      TOLMARK_MARIADB_SONAME, [](const base::SharedLibrary& library, std::string& error) {
        TOLMARK_MARIADB_FUNCTIONS(TOLMARK_LOAD_SHARED_FUNCTION)
      });
  return error;
}

std::string load_sqlite() {
  static const std::string error = base::load_shared_functions(
      TOLMARK_SQLITE_SONAME, [](const base::SharedLibrary& library, std::string& error) {
        TOLMARK_SQLITE_FUNCTIONS(TOLMARK_LOAD_SHARED_FUNCTION)
      });
  return error;
}

}  // namespace tolmark::db
