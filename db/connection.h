// One session with one database, whatever its engine: the catalogue (tables, views and their
// columns) and a read of chosen columns of one table, sampled or whole, as a stream of rows.
// One implementation per engine (postgres_connection.cc, mariadb_connection.cc,
// sqlite_connection.cc); connect() picks it from the address.
//
// Every session is read-only (the server refuses writes; SQLite is opened read-only) and has a
// statement timeout. Every identifier is quoted in the engine's own way, so no name a table or
// column may have changes what a statement does. A value longer than the bound of its column
// kind is cut by the server before it is sent, so memory per column is bounded whatever the row.
//
// Thread-safety: a Connection is used by one thread at a time; several may be open at once.
#ifndef TOLMARK_DB_CONNECTION_H_
#define TOLMARK_DB_CONNECTION_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/database_url.h"

namespace tolmark::db {

// Which columns are read, and how a value is taken.
enum class ValueKind {
  kText,    // character types: read as text
  kJson,    // JSON documents: each string or number leaf scanned with its path
  kNumber,  // integer and decimal types: read as their decimal text
  kOther,   // not read (dates, binary, booleans, ...); only its name may hint
};

// The longest prefix of a value that is read: text and numbers, and JSON documents.
inline constexpr std::size_t kMaxTextValue = 64 * 1024;
inline constexpr std::size_t kMaxJsonValue = 1024 * 1024;

struct ColumnInfo {
  std::string name;
  std::string type;  // as the catalogue names it
  ValueKind kind = ValueKind::kOther;
};

struct TableInfo {
  std::string schema;  // PostgreSQL only; empty elsewhere
  std::string name;
  bool view = false;
  std::vector<ColumnInfo> columns;  // in catalogue order
  // Engine's hints for sampling: estimated rows (negative: unknown) and a single integer key
  // whose range can be spread over (empty: none).
  double estimated_rows = -1;
  std::string integer_key;
  // Why the catalogue could not list the columns (a view over a dropped table): the table is
  // then reported as unreadable instead of being read.
  std::string catalogue_error;
};

struct ReadRequest {
  std::vector<std::size_t> columns;  // indexes into TableInfo::columns, each read in this order
  std::uint64_t sample_rows = 10000;
  bool all_rows = false;  // read every row as a stream
};

// One row: a value per requested column, nullopt for NULL. The views are valid during the call.
using RowVisitor = std::function<void(const std::vector<std::optional<std::string_view>>& row)>;

struct ConnectOptions {
  unsigned timeout_seconds = 60;  // per statement
  bool include_views = false;
};

class Connection {
 public:
  virtual ~Connection() = default;
  // Tables (and views when asked) with their columns, in a stable order; system schemas and
  // the partitions of a partitioned table (read through their parent) are left out.
  virtual DbResult<std::vector<TableInfo>> tables() = 0;
  // Reads rows of `table`; a failure (no privilege, timeout, lost connection) names its cause
  // in words that never include a value.
  virtual DbResult<void> read(const TableInfo& table, const ReadRequest& request,
                              const RowVisitor& visit) = 0;
};

DbResult<std::unique_ptr<Connection>> connect(const DatabaseUrl& url,
                                              const ConnectOptions& options);

// Engines' own connect functions (connect() dispatches to them).
DbResult<std::unique_ptr<Connection>> connect_postgres(const DatabaseUrl& url,
                                                       const ConnectOptions& options);
DbResult<std::unique_ptr<Connection>> connect_mariadb(const DatabaseUrl& url,
                                                      const ConnectOptions& options);
DbResult<std::unique_ptr<Connection>> connect_sqlite(const DatabaseUrl& url,
                                                     const ConnectOptions& options);

// Key ranges that spread a sample of `rows` over the keys [low, high]: closed ranges
// [first, last] that cover it without overlap, each read up to `per_part` rows in key order.
// A key-range read costs an index lookup per range, never a pass over the whole table.
struct KeySpread {
  std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
  std::uint64_t per_part = 0;
};
KeySpread spread_keys(std::int64_t low, std::int64_t high, std::uint64_t rows);

}  // namespace tolmark::db

#endif  // TOLMARK_DB_CONNECTION_H_
