// SQLite: the file opened read-only (SQLITE_OPEN_READONLY, URI mode=ro), so nothing can be
// written whatever a statement says. The catalogue is sqlite_schema with pragma_table_info; a
// sample is spread over the rowid range where the table has one. The statement timeout is a
// progress handler that interrupts a statement past its deadline.
#include <chrono>

#include "db/connection.h"
#include "db/sql_quote.h"
#include "db/sqlite_functions.h"
#include "db/table_read.h"

namespace tolmark::db {
namespace {

using Clock = std::chrono::steady_clock;

// When the progress handler stopped the statement, reports the timeout instead of SQLite's own
// message.
base::Error<DbError> query_error(sqlite3* handle, bool timed_out) {
  if (timed_out) return base::make_error(DbError::kQuery, "statement timeout reached");
  return base::make_error(DbError::kQuery, sqlite3_errmsg(handle));
}

// Finalizes a prepared statement once, and copying is deleted to keep it that way. When preparing
// fails, get() returns null and the caller reads the error from the handle.
class Statement {
 public:
  Statement(sqlite3* handle, const std::string& sql) {
    if (sqlite3_prepare_v2(handle, sql.c_str(), static_cast<int>(sql.size()), &statement_,
                           nullptr) != SQLITE_OK) {
      statement_ = nullptr;
    }
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  sqlite3_stmt* get() const { return statement_; }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// Reads the length after sqlite3_column_text, so it measures the UTF-8 text just produced. A NULL
// gives an empty string.
std::string column_text(sqlite3_stmt* statement, int index) {
  const unsigned char* text = sqlite3_column_text(statement, index);
  return text == nullptr
             ? std::string()
             : std::string(reinterpret_cast<const char*>(text),
                           static_cast<std::size_t>(sqlite3_column_bytes(statement, index)));
}

// SQLite's type affinity from a declared type; a column without a type may hold anything.
ValueKind kind_of(std::string type) {
  // The checks run in order and the first match wins. "JSONB" gives kJson, "BIGINT" gives kNumber,
  // "FLOAT" and "BLOB" give kOther, and "VARCHAR(20)", "DATETIME" and an empty type give kText.
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (type.find("JSON") != std::string::npos) return ValueKind::kJson;
  if (type.find("INT") != std::string::npos) return ValueKind::kNumber;
  if (type.find("BLOB") != std::string::npos) return ValueKind::kOther;
  if (type.find("REAL") != std::string::npos || type.find("FLOA") != std::string::npos ||
      type.find("DOUB") != std::string::npos) {
    return ValueKind::kOther;
  }
  if (type.find("DATE") != std::string::npos || type.find("TIME") != std::string::npos) {
    return ValueKind::kText;  // dates are text in SQLite, and often a birth date
  }
  return ValueKind::kText;
}

// The progress handler runs every 1000 virtual-machine instructions with this object. It reads
// deadline_ and sets timed_out_, so start_statement must run before each call's statements.
// tables() and read() call it once each, so all statements of one call share a single deadline.
class SqliteConnection final : public Connection {
 public:
  SqliteConnection(sqlite3* handle, const ConnectOptions& options)
      : handle_(handle), options_(options) {
    sqlite3_progress_handler(handle_, 1000, &SqliteConnection::progress, this);
  }
  ~SqliteConnection() override { sqlite3_close_v2(handle_); }

  // If listing one table's columns fails for any reason other than the timeout, that table is kept
  // with catalogue_error set and no columns, and the rest go on. A timeout ends the whole listing.
  DbResult<std::vector<TableInfo>> tables() override {
    start_statement();
    const std::string sql =
        std::string("SELECT name, type = 'view' FROM sqlite_schema WHERE type IN ('table'") +
        (options_.include_views ? ", 'view'" : "") +
        ") AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name";
    Statement list(handle_, sql);
    if (list.get() == nullptr) return query_error(handle_, timed_out_);
    std::vector<TableInfo> tables;
    int step = 0;
    while ((step = sqlite3_step(list.get())) == SQLITE_ROW) {
      TableInfo table;
      table.name = column_text(list.get(), 0);
      table.view = sqlite3_column_int(list.get(), 1) != 0;
      tables.push_back(std::move(table));
    }
    if (step != SQLITE_DONE) return query_error(handle_, timed_out_);
    for (TableInfo& table : tables) {
      // Binds the table name as a parameter instead of splicing it into the SQL. SQLITE_TRANSIENT
      // makes SQLite take its own copy.
      Statement columns(handle_, "SELECT name, type FROM pragma_table_info(?1) ORDER BY cid");
      if (columns.get() == nullptr) return query_error(handle_, timed_out_);
      sqlite3_bind_text(columns.get(), 1, table.name.data(), static_cast<int>(table.name.size()),
                        SQLITE_TRANSIENT);
      while ((step = sqlite3_step(columns.get())) == SQLITE_ROW) {
        ColumnInfo column{column_text(columns.get(), 0), column_text(columns.get(), 1),
                          ValueKind::kText};
        column.kind = kind_of(column.type);
        table.columns.push_back(std::move(column));
      }
      if (step != SQLITE_DONE) {
        if (timed_out_) return query_error(handle_, timed_out_);
        table.catalogue_error = sqlite3_errmsg(handle_);
        table.columns.clear();
        continue;
      }
      // A rowid table's rows are spread by rowid (views and WITHOUT ROWID tables have none).
      if (!table.view && has_rowid(table)) table.integer_key = "rowid";
    }
    return tables;
  }

  DbResult<void> read(const TableInfo& table, const ReadRequest& request,
                      const RowVisitor& visit) override {
    const std::string from = quote_identifier(table.name, '"');
    const std::string select = select_requested(
        table, request, '"',
        [](const std::string& quoted, std::size_t limit) {
          return "substr(CAST(" + quoted + " AS TEXT), 1, " + std::to_string(limit) + ")";
        },
        from);
    // Set after the SQL is built, so the deadline covers only the read.
    start_statement();
    // The key is "rowid" (tables() names no other), which SQLite reads as the rowid itself.
    return read_requested(select, from, table.integer_key, request, visit,
                          [this](const std::string& sql, std::size_t width,
                                 const RowVisitor& each) { return run(sql, width, each); });
  }

 private:
  // Returning nonzero interrupts the running statement. steady_clock keeps wall-clock changes from
  // moving the deadline.
  static int progress(void* self) {
    auto* connection = static_cast<SqliteConnection*>(self);
    if (Clock::now() < connection->deadline_) return 0;
    connection->timed_out_ = true;
    return 1;
  }

  // With timeout_seconds 0 the deadline is now, so any statement that reaches a progress callback
  // is interrupted.
  void start_statement() {
    timed_out_ = false;
    deadline_ = Clock::now() + std::chrono::seconds(options_.timeout_seconds);
  }

  // Preparing is enough to decide. LIMIT 0 and never stepping mean no row is read.
  bool has_rowid(const TableInfo& table) {
    Statement probe(handle_, "SELECT rowid FROM " + quote_identifier(table.name, '"') + " LIMIT 0");
    return probe.get() != nullptr;
  }

  // Checks the column type before reading text, so a NULL becomes nullopt instead of an empty
  // view. The views point into the statement's buffers, which are valid only until the next step,
  // so visit must copy what it keeps.
  DbResult<void> run(const std::string& sql, std::size_t width, const RowVisitor& visit) {
    Statement statement(handle_, sql);
    if (statement.get() == nullptr) return query_error(handle_, timed_out_);
    std::vector<std::optional<std::string_view>> row(width);
    int step = 0;
    while ((step = sqlite3_step(statement.get())) == SQLITE_ROW) {
      for (std::size_t i = 0; i < width; ++i) {
        const int index = static_cast<int>(i);
        if (sqlite3_column_type(statement.get(), index) == SQLITE_NULL) {
          row[i].reset();
          continue;
        }
        const unsigned char* text = sqlite3_column_text(statement.get(), index);
        row[i] = std::string_view(
            reinterpret_cast<const char*>(text),
            static_cast<std::size_t>(sqlite3_column_bytes(statement.get(), index)));
      }
      visit(row);
    }
    // An interrupt from the progress handler also ends the loop here.
    if (step != SQLITE_DONE) return query_error(handle_, timed_out_);
    return {};
  }

  sqlite3* handle_;
  ConnectOptions options_;
  // Read by progress and reset by start_statement.
  Clock::time_point deadline_{};
  bool timed_out_ = false;
};

}  // namespace

// The file is opened read-only with NOMUTEX, so one connection must not be used from two threads
// at once. A failed open can still return a handle, which is closed here. On success, the probe
// statement is finalized when the function returns, before the connection is used.
DbResult<std::unique_ptr<Connection>> connect_sqlite(const DatabaseUrl& url,
                                                     const ConnectOptions& options) {
  if (const std::string missing = load_sqlite(); !missing.empty()) {
    return base::make_error(DbError::kConnect, "cannot load SQLite: " + missing);
  }
  sqlite3* handle = nullptr;
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(url.target.c_str(), &handle, flags, nullptr) != SQLITE_OK) {
    std::string message = handle != nullptr ? sqlite3_errmsg(handle) : "out of memory";
    sqlite3_close_v2(handle);
    return base::make_error(DbError::kConnect, "cannot open the database file: " + message);
  }
  // Reading the schema at once tells a file that is not a database from one that is.
  Statement probe(handle, "SELECT count(*) FROM sqlite_schema");
  // The count itself is not used. Only whether the first step yields a row matters.
  if (probe.get() == nullptr || sqlite3_step(probe.get()) != SQLITE_ROW) {
    std::string message = sqlite3_errmsg(handle);
    sqlite3_close_v2(handle);
    return base::make_error(DbError::kConnect, "cannot read the database file: " + message);
  }
  return std::unique_ptr<Connection>(std::make_unique<SqliteConnection>(handle, options));
}

}  // namespace tolmark::db
