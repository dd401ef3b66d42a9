// What every engine's Connection::read shares: the select list, with each value cut by the
// server to the bound of its column kind, and a sample spread over a single integer key. Each
// engine brings what differs: how it cuts a value, how it names the table and the key, and how
// it runs a statement and hands its rows over (its own row loop and error words).
//
// Thread-safety: pure functions; `run` is called on the caller's thread.
#ifndef TOLMARK_DB_TABLE_READ_H_
#define TOLMARK_DB_TABLE_READ_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "db/connection.h"

namespace tolmark::db {

// The SQL expression of one column's value as text, cut to its first `limit` characters;
// `quoted` is the column's name, already quoted.
using CutValue = std::function<std::string(const std::string& quoted, std::size_t limit)>;

// "SELECT v1, v2, ... FROM table": the requested columns in request order, each through `cut`,
// from `from` (the table's quoted name).
std::string select_requested(const TableInfo& table, const ReadRequest& request, char quote,
                             const CutValue& cut, const std::string& from);

// Runs one statement and hands each of its rows, `width` values long, to `visit`.
using RunStatement =
    std::function<DbResult<void>(const std::string& sql, std::size_t width, const RowVisitor&)>;

// The rows of `select` (select_requested) that `request` asks for: every row, or a sample of
// `request.sample_rows`. With an integer `key` (its SQL text; empty: none), a sample is spread
// over the key's range, one indexed range read per part (spread_keys); without one, or when the
// range cannot be read as 64-bit numbers (an empty table, larger keys), the first rows are read.
DbResult<void> read_requested(const std::string& select, const std::string& from,
                              const std::string& key, const ReadRequest& request,
                              const RowVisitor& visit, const RunStatement& run);

}  // namespace tolmark::db

#endif  // TOLMARK_DB_TABLE_READ_H_
