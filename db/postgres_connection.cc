// PostgreSQL through libpq. The address goes to libpq as given, so its URI syntax, password
// file, service file and PG* variables all apply. Every session is made read-only and given the
// statement timeout before anything is read.
//
// Rows come through `COPY (SELECT ...) TO STDOUT` in the text format (copy_text.h): one buffer
// per row from the server's own export path, measured faster than single-row mode, which builds
// a result object per row. A sample is `TABLESAMPLE SYSTEM (p)` with p chosen from the
// planner's row estimate so that about twice the rows asked for are drawn, spread over the
// table's pages; a table without an estimate, one of less than ten times the rows asked for,
// or a view, is read with a LIMIT instead, and so is a table whose sampled read draws no row or
// fails before its first.
#include <cstdio>
#include <memory>

#include "db/connection.h"
#include "db/copy_text.h"
#include "db/engine_failure.h"
#include "db/libpq_functions.h"
#include "db/sql_quote.h"
#include "db/table_read.h"

namespace tolmark::db {
namespace {

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// The first line of a libpq message; a server's primary message never carries row values.
std::string first_line(const char* text) {
  std::string line = text == nullptr ? "" : text;
  return or_unknown(line.substr(0, line.find('\n')));
}

std::string failure(PGconn* connection, const PGresult* result) {
  if (PQstatus(connection) == CONNECTION_BAD) {
    return lost_connection(first_line(PQerrorMessage(connection)));
  }
  const char* primary =
      result == nullptr ? nullptr : PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY);
  return primary != nullptr ? first_line(primary) : first_line(PQerrorMessage(connection));
}

ValueKind kind_of(std::string_view category) {
  if (category == "J") return ValueKind::kJson;
  if (category == "S") return ValueKind::kText;
  if (category == "N") return ValueKind::kNumber;
  return ValueKind::kOther;
}

class PostgresConnection final : public Connection {
 public:
  PostgresConnection(PGconn* connection, const ConnectOptions& options)
      : connection_(connection), options_(options) {}
  ~PostgresConnection() override { PQfinish(connection_); }

  DbResult<void> prepare_session() {
    const std::string setup =
        "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY; "
        "SET default_transaction_read_only = on; SET statement_timeout = " +
        std::to_string(static_cast<unsigned long long>(options_.timeout_seconds) * 1000) + ";";
    Result result(PQexec(connection_, setup.c_str()));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
      return base::make_error(DbError::kConnect, failure(connection_, result.get()));
    }
    return {};
  }

  DbResult<std::vector<TableInfo>> tables() override {
    // Partitions are read through their parent; a partitioned parent's estimate is its direct
    // partitions' sum.
    const std::string sql =
        std::string(
            "SELECT n.nspname, c.relname, c.relkind, "
            "  CASE WHEN c.relkind = 'p' THEN coalesce((SELECT sum(greatest(p.reltuples, 0)) "
            "    FROM pg_inherits i JOIN pg_class p ON p.oid = i.inhrelid "
            "    WHERE i.inhparent = c.oid), -1) ELSE c.reltuples END, "
            "  a.attname, format_type(a.atttypid, a.atttypmod), "
            "  CASE WHEN t.typname IN ('json', 'jsonb') THEN 'J' ELSE t.typcategory::text END "
            "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
            "JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped "
            "JOIN pg_type t ON t.oid = a.atttypid "
            "WHERE c.relkind IN ('r', 'p', 'm'") +
        (options_.include_views ? ", 'v'" : "") +
        ") AND NOT c.relispartition "
        "AND n.nspname NOT IN ('pg_catalog', 'information_schema') "
        "AND n.nspname NOT LIKE 'pg\\_toast%' AND n.nspname NOT LIKE 'pg\\_temp\\_%' "
        "ORDER BY n.nspname COLLATE \"C\", c.relname COLLATE \"C\", a.attnum";
    Result result(PQexec(connection_, sql.c_str()));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
      return base::make_error(DbError::kQuery, failure(connection_, result.get()));
    }
    std::vector<TableInfo> tables;
    for (int row = 0; row < PQntuples(result.get()); ++row) {
      const auto text = [&](int column) {
        return std::string(PQgetvalue(result.get(), row, column));
      };
      if (tables.empty() || tables.back().schema != text(0) || tables.back().name != text(1)) {
        TableInfo table;
        table.schema = text(0);
        table.name = text(1);
        table.view = text(2) == "v";
        table.estimated_rows = std::strtod(PQgetvalue(result.get(), row, 3), nullptr);
        tables.push_back(std::move(table));
      }
      tables.back().columns.push_back(ColumnInfo{text(4), text(5), kind_of(text(6))});
    }
    return tables;
  }

  DbResult<void> read(const TableInfo& table, const ReadRequest& request,
                      const RowVisitor& visit) override {
    const std::string from =
        quote_identifier(table.schema, '"') + "." + quote_identifier(table.name, '"');
    const std::string select = select_requested(
        table, request, '"',
        [](const std::string& quoted, std::size_t limit) {
          return "left((" + quoted + ")::text, " + std::to_string(limit) + ")";
        },
        from);
    if (request.all_rows) return copy(select, request.columns.size(), visit).first;
    const std::string limit = " LIMIT " + std::to_string(request.sample_rows);
    // Page sampling only where the table has many times the rows asked for: on a table of a
    // few pages it draws all or nothing.
    const double wanted = 2.0 * static_cast<double>(request.sample_rows);
    if (!table.view && table.estimated_rows > 5.0 * wanted) {
      char percent[64];
      std::snprintf(percent, sizeof percent, "%.6f", 100.0 * wanted / table.estimated_rows);
      auto [sampled, rows] = copy(select + " TABLESAMPLE SYSTEM (" + percent + ")" + limit,
                                  request.columns.size(), visit);
      // Nothing drawn (an estimate far above the truth) or a failure before the first row:
      // the plain read below, which hands over no row twice.
      if (rows > 0 || PQstatus(connection_) == CONNECTION_BAD) {
        return sampled;
      }
    }
    return copy(select + limit, request.columns.size(), visit).first;
  }

 private:
  // Runs COPY (select) TO STDOUT; returns how it ended and how many rows were handed over.
  std::pair<DbResult<void>, std::uint64_t> copy(const std::string& select, std::size_t width,
                                                const RowVisitor& visit) {
    const std::string sql = "COPY (" + select + ") TO STDOUT";
    Result started(PQexec(connection_, sql.c_str()));
    if (PQresultStatus(started.get()) != PGRES_COPY_OUT) {
      return {base::make_error(DbError::kQuery, failure(connection_, started.get())), 0};
    }
    std::uint64_t rows = 0;
    std::vector<std::string> fields;
    std::vector<bool> nulls;
    std::vector<std::optional<std::string_view>> row(width);
    bool malformed = false;
    while (true) {
      char* buffer = nullptr;
      const int length = PQgetCopyData(connection_, &buffer, 0);
      if (length < 0) break;
      const bool decoded = decode_copy_row(
          std::string_view(buffer, static_cast<std::size_t>(length)), width, fields, nulls);
      PQfreemem(buffer);
      if (!decoded) {
        malformed = true;
        continue;  // drain the rest so the session stays usable
      }
      for (std::size_t i = 0; i < width; ++i) {
        row[i] = nulls[i] ? std::nullopt : std::optional<std::string_view>(fields[i]);
      }
      ++rows;
      visit(row);
    }
    DbResult<void> outcome;
    while (PGresult* raw = PQgetResult(connection_)) {
      Result result(raw);
      if (PQresultStatus(raw) != PGRES_COMMAND_OK && outcome.ok()) {
        outcome = base::make_error(DbError::kQuery, failure(connection_, raw));
      }
    }
    if (outcome.ok() && PQstatus(connection_) == CONNECTION_BAD) {
      outcome = base::make_error(DbError::kQuery, failure(connection_, nullptr));
    }
    if (outcome.ok() && malformed) {
      outcome = base::make_error(DbError::kQuery, "the server sent a row that could not be read");
    }
    return {std::move(outcome), rows};
  }

  PGconn* connection_;
  ConnectOptions options_;
};

}  // namespace

DbResult<std::unique_ptr<Connection>> connect_postgres(const DatabaseUrl& url,
                                                       const ConnectOptions& options) {
  if (const std::string missing = load_libpq(); !missing.empty()) {
    return base::make_error(DbError::kConnect, "cannot load the PostgreSQL client: " + missing);
  }
  const char* keywords[] = {"dbname", "application_name", nullptr};
  const char* values[] = {url.target.c_str(), "tolmark-scan", nullptr};
  PGconn* raw = PQconnectdbParams(keywords, values, 1);
  if (raw == nullptr) return base::make_error(DbError::kConnect, "out of memory");
  if (PQstatus(raw) != CONNECTION_OK) {
    std::string message = first_line(PQerrorMessage(raw));
    PQfinish(raw);
    return base::make_error(DbError::kConnect, message);
  }
  auto connection = std::make_unique<PostgresConnection>(raw, options);
  if (auto ready = connection->prepare_session(); !ready.ok()) return ready.error();
  return std::unique_ptr<Connection>(std::move(connection));
}

}  // namespace tolmark::db
