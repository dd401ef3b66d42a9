// The address of a database as tolmark-scan takes it after --db:
//   postgresql://[user[:password]@]host[:port]/db[?params]   (also postgres://; libpq reads it)
//   mysql://[user[:password]@]host[:port]/db[?socket=PATH]   (also mariadb://)
//   sqlite://PATH                                           (a file, always opened read-only)
// A password written in the address is kept for the connection only: `shown` is the address
// with it taken out (from the user part and from a `password=` parameter), and is what every
// report and message prints.
//
// Pure functions; safe from any thread. Tested by tests/db/database_url_test.cc and fuzzed by
// tests/db/fuzz/database_url_fuzzer.cc.
#ifndef TOLMARK_DB_DATABASE_URL_H_
#define TOLMARK_DB_DATABASE_URL_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "base/error.h"

namespace tolmark::db {

enum class Engine { kPostgres, kMariaDb, kSqlite };

enum class DbError {
  kAddress,  // the address is malformed
  kConnect,  // the server could not be reached or refused the session
  kQuery,    // a statement failed (privilege, timeout, lost connection)
};

template <typename T>
using DbResult = base::Result<T, DbError>;

struct DatabaseUrl {
  Engine engine = Engine::kSqlite;
  std::string shown;  // the address without its password
  bool password_in_url = false;
  // PostgreSQL: the address exactly as given (libpq's own URI syntax, with its password file,
  // service file and PG* variables). SQLite: the file path.
  std::string target;
  // MariaDB/MySQL, percent-decoded; empty when not given (the option files then decide).
  std::string user, password, host, database, socket;
  std::uint16_t port = 0;
};

DbResult<DatabaseUrl> parse_database_url(std::string_view text);

}  // namespace tolmark::db

#endif  // TOLMARK_DB_DATABASE_URL_H_
