// A scan of one database: connect, list the tables from the catalogue, read each table's
// readable columns (sampled or whole) on `threads` connections at once, and hand each table's
// verdicts over in catalogue order as soon as it and every table before it are done.
//
// A table that cannot be read (no privilege, dropped mid-scan, timeout, lost connection) is
// handed over with its error and the scan goes on; a database that cannot be reached at all is
// the scan's error. No value is ever part of a message.
//
// Thread-safety: scan_database may be called from any thread; `on_table` is called by one
// thread at a time, in catalogue order. Tested by tests/db/ against real servers.
#ifndef TOLMARK_DB_DATABASE_SCAN_H_
#define TOLMARK_DB_DATABASE_SCAN_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "db/column_verdict.h"
#include "db/database_url.h"
#include "engines/line_scanner.h"

namespace tolmark::db {

struct DatabaseScanOptions {
  std::uint64_t sample_rows = 10000;
  bool all_rows = false;
  bool include_views = false;
  unsigned timeout_seconds = 60;
  std::size_t threads = 1;  // connections at once
};

struct TableOutcome {
  std::string location;  // "ADDRESS schema.table" (no schema where the engine shows none)
  std::uint64_t rows = 0;
  std::vector<ColumnVerdict> verdicts;
  std::optional<std::string> error;  // why the table could not be read
};

struct DatabaseScanCounts {
  std::uint64_t tables = 0;      // read
  std::uint64_t unreadable = 0;  // tables that could not be read
};

DbResult<DatabaseScanCounts> scan_database(const DatabaseUrl& url,
                                           const engines::LineScanner& scanner,
                                           const DatabaseScanOptions& options,
                                           const std::function<void(TableOutcome&&)>& on_table);

// "ADDRESS schema.table" or "ADDRESS table", the table's place in messages.
std::string table_location(const std::string& database, const std::string& schema,
                           const std::string& table);

}  // namespace tolmark::db

#endif  // TOLMARK_DB_DATABASE_SCAN_H_
