// The labelled fixture every engine's test builds: the same tables and values in PostgreSQL,
// MariaDB and SQLite, with identifier columns in several types, trap columns that have an
// identifier's shape but are not one, JSON, Unicode and quoted names, an empty table and a view.
// `labels` says which (table, column, rule) a scan should report: the truth that precision and
// recall are measured against.
#ifndef TOLMARK_TESTS_DB_FIXTURE_H_
#define TOLMARK_TESTS_DB_FIXTURE_H_

#include <string>
#include <vector>

namespace tolmark::db::fixture {

enum class Dialect { kPostgres, kMariaDb, kSqlite };

inline constexpr int kRows = 40;

// CREATE and INSERT statements for `dialect`, ';'-terminated.
std::string statements(Dialect dialect);

// "table.column rule" (JSON leaves: "table.column $.path rule") of every column that holds
// personal data of that rule; every other verdict a scan reports (not rejected) is a false
// positive.
std::vector<std::string> labels();

}  // namespace tolmark::db::fixture

#endif  // TOLMARK_TESTS_DB_FIXTURE_H_
