// The functions of MariaDB Connector/C,
// opened at the first connection (base/shared_library.h): the calls in namespace tolmark::db go
// through the variables declared here. Private to db/.
#ifndef TOLMARK_DB_MARIADB_FUNCTIONS_H_
#define TOLMARK_DB_MARIADB_FUNCTIONS_H_

#include <mysql.h>

#include <string>

#include "base/shared_library.h"

namespace tolmark::db {

#define TOLMARK_MARIADB_FUNCTIONS(F) \
  F(mysql_close)                     \
  F(mysql_errno)                     \
  F(mysql_error)                     \
  F(mysql_fetch_lengths)             \
  F(mysql_fetch_row)                 \
  F(mysql_free_result)               \
  F(mysql_init)                      \
  F(mysql_num_fields)                \
  F(mysql_optionsv)                  \
  F(mysql_query)                     \
  F(mysql_real_connect)              \
  F(mysql_real_query)                \
  F(mysql_use_result)
TOLMARK_MARIADB_FUNCTIONS(TOLMARK_SHARED_FUNCTION)

// Opens the library once; empty, or why it could not be opened.
std::string load_mariadb();

}  // namespace tolmark::db

#endif  // TOLMARK_DB_MARIADB_FUNCTIONS_H_
