// The functions of SQLite,
// opened at the first connection (base/shared_library.h): the calls in namespace tolmark::db go
// through the variables declared here. Private to db/.
#ifndef TOLMARK_DB_SQLITE_FUNCTIONS_H_
#define TOLMARK_DB_SQLITE_FUNCTIONS_H_

#include <sqlite3.h>

#include <string>

#include "base/shared_library.h"

namespace tolmark::db {

#define TOLMARK_SQLITE_FUNCTIONS(F) \
  F(sqlite3_bind_text)              \
  F(sqlite3_close_v2)               \
  F(sqlite3_column_bytes)           \
  F(sqlite3_column_int)             \
  F(sqlite3_column_text)            \
  F(sqlite3_column_type)            \
  F(sqlite3_errmsg)                 \
  F(sqlite3_finalize)               \
  F(sqlite3_open_v2)                \
  F(sqlite3_prepare_v2)             \
  F(sqlite3_progress_handler)       \
  F(sqlite3_step)
TOLMARK_SQLITE_FUNCTIONS(TOLMARK_SHARED_FUNCTION)

// Opens the library once; empty, or why it could not be opened.
std::string load_sqlite();

}  // namespace tolmark::db

#endif  // TOLMARK_DB_SQLITE_FUNCTIONS_H_
