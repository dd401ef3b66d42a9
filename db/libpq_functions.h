// The functions of libpq, PostgreSQL's client library,
// opened at the first connection (base/shared_library.h): the calls in namespace tolmark::db go
// through the variables declared here. Private to db/.
#ifndef TOLMARK_DB_LIBPQ_FUNCTIONS_H_
#define TOLMARK_DB_LIBPQ_FUNCTIONS_H_

#include <libpq-fe.h>

#include <string>

#include "base/shared_library.h"

namespace tolmark::db {

#define TOLMARK_LIBPQ_FUNCTIONS(F) \
  F(PQclear)                       \
  F(PQconnectdbParams)             \
  F(PQerrorMessage)                \
  F(PQexec)                        \
  F(PQfinish)                      \
  F(PQfreemem)                     \
  F(PQgetCopyData)                 \
  F(PQgetResult)                   \
  F(PQgetvalue)                    \
  F(PQntuples)                     \
  F(PQresultErrorField)            \
  F(PQresultStatus)                \
  F(PQstatus)
TOLMARK_LIBPQ_FUNCTIONS(TOLMARK_SHARED_FUNCTION)

// Opens the library once; empty, or why it could not be opened.
std::string load_libpq();

}  // namespace tolmark::db

#endif  // TOLMARK_DB_LIBPQ_FUNCTIONS_H_
