// The words of a failure that are the same for every engine, so that a report says it alike
// whatever the server: a lost connection, and a library that gave no message. What an engine's
// library says stays its own (first line of a libpq message, MariaDB's text, SQLite's errmsg).
// Pure functions.
#ifndef TOLMARK_DB_ENGINE_FAILURE_H_
#define TOLMARK_DB_ENGINE_FAILURE_H_

#include <string>
#include <string_view>

namespace tolmark::db {

inline std::string or_unknown(std::string message) {
  return message.empty() ? "unknown error" : message;
}

inline std::string lost_connection(std::string_view cause) {
  return "the connection to the server was lost: " + std::string(cause);
}

}  // namespace tolmark::db

#endif  // TOLMARK_DB_ENGINE_FAILURE_H_
