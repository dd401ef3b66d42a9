#include <algorithm>

#include "db/column_verdict.h"
#include "db/connection.h"

namespace tolmark::db {

// In 128 bits: the width of [INT64_MIN, INT64_MAX] does not fit in 64.
__extension__ typedef __int128 Wide;

DbResult<std::unique_ptr<Connection>> connect(const DatabaseUrl& url,
                                              const ConnectOptions& options) {
  switch (url.engine) {
    case Engine::kPostgres:
      return connect_postgres(url, options);
    case Engine::kMariaDb:
      return connect_mariadb(url, options);
    case Engine::kSqlite:
      return connect_sqlite(url, options);
  }
  return base::make_error(DbError::kConnect, "unknown database engine");
}

KeySpread spread_keys(std::int64_t low, std::int64_t high, std::uint64_t rows) {
  constexpr std::uint64_t kParts = 10;
  KeySpread spread;
  if (high < low || rows == 0) return spread;
  const Wide width = static_cast<Wide>(high) - low + 1;
  const std::uint64_t parts =
      static_cast<std::uint64_t>(std::min<Wide>(width, std::min(kParts, rows)));
  spread.per_part = (rows + parts - 1) / parts;
  for (std::uint64_t i = 0; i < parts; ++i) {
    const Wide first = low + width * i / parts;
    const Wide last = low + width * (i + 1) / parts - 1;
    spread.ranges.emplace_back(static_cast<std::int64_t>(first), static_cast<std::int64_t>(last));
  }
  return spread;
}

}  // namespace tolmark::db
