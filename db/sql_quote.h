// Identifiers in SQL text: the name between two `quote` characters ('"' for PostgreSQL and
// SQLite, '`' for MariaDB), each quote inside it doubled, so that no name (spaces, quotes,
// `x"; DROP TABLE y; --`) ends the identifier early. Pure function.
#ifndef TOLMARK_DB_SQL_QUOTE_H_
#define TOLMARK_DB_SQL_QUOTE_H_

#include <string>
#include <string_view>

namespace tolmark::db {

inline std::string quote_identifier(std::string_view name, char quote) {
  std::string quoted(1, quote);
  for (char c : name) {
    quoted.push_back(c);
    if (c == quote) quoted.push_back(quote);
  }
  quoted.push_back(quote);
  return quoted;
}

}  // namespace tolmark::db

#endif  // TOLMARK_DB_SQL_QUOTE_H_
