// MariaDB and MySQL through MariaDB Connector/C. The client reads the user's option files
// (group [client]) before the address's own parts, which take precedence. Every session is made
// read-only and given the statement timeout (MariaDB's max_statement_time, else MySQL's
// max_execution_time) before anything is read.
//
// Rows are streamed with mysql_use_result (one row in memory at a time). A sample is spread over
// the range of a single integer primary key, one indexed range read per part (connection.h's
// spread_keys); a table without such a key is read with a LIMIT. Never ORDER BY RAND().
#include <memory>

#include "db/connection.h"
#include "db/engine_failure.h"
#include "db/mariadb_functions.h"
#include "db/sql_quote.h"
#include "db/table_read.h"

namespace tolmark::db {
namespace {

// Turns the handle's last error into a message. The two client codes checked here go through
// lost_connection, and any other code through or_unknown. The text is copied into a std::string at
// once, so it stays valid after the handle runs its next call.
std::string error_of(MYSQL* handle) {
  const unsigned code = mysql_errno(handle);
  std::string message = mysql_error(handle);
  if (code == 2006 || code == 2013) return lost_connection(message);
  return or_unknown(message);
}

// Compares information_schema's DATA_TYPE exactly and case-sensitively. For example, "varchar"
// gives kText, "bigint" gives kNumber and "json" gives kJson, while "datetime", "float" or "blob"
// fall through to kOther.
ValueKind kind_of(const std::string& type) {
  static const char* const kText[] = {"char",       "varchar",  "tinytext", "text",
                                      "mediumtext", "longtext", "enum",     "set"};
  static const char* const kNumbers[] = {"tinyint", "smallint", "mediumint",
                                         "int",     "bigint",   "decimal"};
  for (const char* t : kText) {
    if (type == t) return ValueKind::kText;
  }
  for (const char* t : kNumbers) {
    if (type == t) return ValueKind::kNumber;
  }
  if (type == "json") return ValueKind::kJson;
  return ValueKind::kOther;
}

// Owns one MYSQL handle, which the destructor closes. connect_mariadb builds the object and runs
// prepare_session before handing it out. query drains and frees each streamed result before it
// returns, so the handle is free for the next statement.
class MariaDbConnection final : public Connection {
 public:
  MariaDbConnection(MYSQL* handle, const ConnectOptions& options)
      : handle_(handle), options_(options) {}
  ~MariaDbConnection() override { mysql_close(handle_); }

  // Read-only is set first, and either step failing fails the connection with kConnect. The
  // timeout sets the seconds variable first and tries the millisecond one only if that statement
  // fails. With timeout_seconds 30 the second form sends "30000". When both fail, the second
  // statement's error is the one reported.
  DbResult<void> prepare_session() {
    if (mysql_query(handle_, "SET SESSION TRANSACTION READ ONLY") != 0) {
      return base::make_error(DbError::kConnect, error_of(handle_));
    }
    const std::string seconds = std::to_string(options_.timeout_seconds);
    if (mysql_query(handle_, ("SET SESSION max_statement_time = " + seconds).c_str()) != 0 &&
        mysql_query(handle_, ("SET SESSION max_execution_time = " + seconds + "000").c_str()) !=
            0) {
      return base::make_error(DbError::kConnect, error_of(handle_));
    }
    return {};
  }

  // Returns one row per column, so a new TableInfo starts whenever the name changes. Ordering by
  // the binary name keeps two names that a case-insensitive collation calls equal from
  // interleaving their columns.
  DbResult<std::vector<TableInfo>> tables() override {
    const std::string sql =
        std::string(
            "SELECT c.TABLE_NAME, t.TABLE_TYPE, c.COLUMN_NAME, c.COLUMN_TYPE, c.DATA_TYPE, "
            "  c.COLUMN_KEY "
            "FROM information_schema.COLUMNS c JOIN information_schema.TABLES t "
            "  ON t.TABLE_SCHEMA = c.TABLE_SCHEMA AND t.TABLE_NAME = c.TABLE_NAME "
            "WHERE c.TABLE_SCHEMA = DATABASE() AND t.TABLE_TYPE IN ('BASE TABLE'") +
        (options_.include_views ? ", 'VIEW'" : "") +
        ") ORDER BY CAST(c.TABLE_NAME AS BINARY), c.ORDINAL_POSITION";
    std::vector<TableInfo> tables;
    // Runs parallel to tables. A value of 0 means no primary-key column yet, 1 means one integer
    // key was recorded, and -1 means the key is not a single integer column.
    std::vector<int> keys;  // per table: integer primary-key columns; -1 once another key is seen
    auto done = query(sql, 6, [&](const std::vector<std::optional<std::string_view>>& row) {
      const std::string name(row[0].value_or(""));
      if (tables.empty() || tables.back().name != name) {
        TableInfo table;
        table.name = name;
        table.view = row[1].value_or("") == "VIEW";
        tables.push_back(std::move(table));
        keys.push_back(0);
      }
      ColumnInfo column{std::string(row[2].value_or("")), std::string(row[3].value_or("")),
                        kind_of(std::string(row[4].value_or("")))};
      // Traces for the primary-key check. With PRIMARY KEY (id INT, region VARCHAR), id records
      // integer_key and sets 1. region is not an integer, so it clears integer_key and sets -1. A
      // key of two INT columns also ends at -1, because the second finds 1 rather than 0. decimal
      // is kNumber but does not count as an integer.
      if (row[5].value_or("") == "PRI") {
        const bool integer =
            column.kind == ValueKind::kNumber && std::string(row[4].value_or("")) != "decimal";
        if (integer && keys.back() == 0) {
          tables.back().integer_key = column.name;
          keys.back() = 1;
        } else {
          tables.back().integer_key.clear();
          keys.back() = -1;
        }
      }
      tables.back().columns.push_back(std::move(column));
    });
    // On failure the tables gathered so far are dropped.
    if (!done.ok()) return done.error();
    return tables;
  }

  // Truncates each long value with LEFT(col, n) inside select_requested. The key is the quoted
  // integer_key, or an empty string when tables() found no single integer key.
  DbResult<void> read(const TableInfo& table, const ReadRequest& request,
                      const RowVisitor& visit) override {
    const std::string from = quote_identifier(table.name, '`');
    const std::string select = select_requested(
        table, request, '`',
        [](const std::string& quoted, std::size_t limit) {
          return "LEFT(" + quoted + ", " + std::to_string(limit) + ")";
        },
        from);
    const std::string key =
        table.integer_key.empty() ? "" : quote_identifier(table.integer_key, '`');
    return read_requested(select, from, key, request, visit,
                          [this](const std::string& sql, std::size_t width,
                                 const RowVisitor& each) { return query(sql, width, each); });
  }

 private:
  // Hands each row to visit as width optional views. A column index past the result's field count,
  // or an SQL NULL, becomes nullopt. The views and the row vector are reused for every row, so
  // visit must copy anything it keeps.
  DbResult<void> query(const std::string& sql, std::size_t width, const RowVisitor& visit) {
    if (mysql_real_query(handle_, sql.data(), sql.size()) != 0) {
      return base::make_error(DbError::kQuery, error_of(handle_));
    }
    MYSQL_RES* result = mysql_use_result(handle_);
    if (result == nullptr) return base::make_error(DbError::kQuery, error_of(handle_));
    std::vector<std::optional<std::string_view>> row(width);
    const std::size_t fields = mysql_num_fields(result);
    while (MYSQL_ROW values = mysql_fetch_row(result)) {
      const unsigned long* lengths = mysql_fetch_lengths(result);
      for (std::size_t i = 0; i < width; ++i) {
        if (i >= fields || values[i] == nullptr) {
          row[i].reset();
        } else {
          row[i] = std::string_view(values[i], lengths[i]);
        }
      }
      visit(row);
    }
    // mysql_fetch_row returns null both at the end and on an error, and only mysql_errno tells
    // them apart. The message is taken before mysql_free_result.
    const bool failed = mysql_errno(handle_) != 0;
    std::string message = failed ? error_of(handle_) : std::string();
    mysql_free_result(result);
    if (failed) return base::make_error(DbError::kQuery, message);
    return {};
  }

  MYSQL* handle_;
  // A copy, so the timeout and include_views stay as they were at connect time.
  ConnectOptions options_;
};

}  // namespace

// Loads the library, then sets the options, which must precede mysql_real_connect, then connects
// and prepares the session. If the connect fails, the handle is closed here. Once
// MariaDbConnection owns it, the destructor closes it, including when prepare_session fails.
DbResult<std::unique_ptr<Connection>> connect_mariadb(const DatabaseUrl& url,
                                                      const ConnectOptions& options) {
  if (const std::string missing = load_mariadb(); !missing.empty()) {
    return base::make_error(DbError::kConnect, "cannot load the MariaDB client: " + missing);
  }
  MYSQL* handle = mysql_init(nullptr);
  if (handle == nullptr) return base::make_error(DbError::kConnect, "out of memory");
  mysql_optionsv(handle, MYSQL_READ_DEFAULT_GROUP, "client");
  // The timeout is copied into an unsigned because mysql_optionsv takes a pointer to one.
  const unsigned timeout = options.timeout_seconds;
  mysql_optionsv(handle, MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_optionsv(handle, MYSQL_OPT_READ_TIMEOUT, &timeout);
  mysql_optionsv(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  // Turns an empty host, user, password or socket into null, so the client uses its option files
  // or defaults for that part. The pointers point into url, which outlives the call.
  const auto or_null = [](const std::string& text) {
    return text.empty() ? nullptr : text.c_str();
  };
  if (mysql_real_connect(handle, or_null(url.host), or_null(url.user), or_null(url.password),
                         url.database.c_str(), url.port, or_null(url.socket), 0) == nullptr) {
    std::string message = error_of(handle);
    mysql_close(handle);
    return base::make_error(DbError::kConnect, message);
  }
  auto connection = std::make_unique<MariaDbConnection>(handle, options);
  if (auto ready = connection->prepare_session(); !ready.ok()) return ready.error();
  return std::unique_ptr<Connection>(std::move(connection));
}

}  // namespace tolmark::db
