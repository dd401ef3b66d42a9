#include "db/table_read.h"

#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "db/sql_quote.h"

namespace tolmark::db {
namespace {

bool whole_number(std::string_view text, long long& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::string select_requested(const TableInfo& table, const ReadRequest& request, char quote,
                             const CutValue& cut, const std::string& from) {
  std::string select = "SELECT ";
  for (std::size_t i = 0; i < request.columns.size(); ++i) {
    const ColumnInfo& column = table.columns[request.columns[i]];
    const std::size_t limit = column.kind == ValueKind::kJson ? kMaxJsonValue : kMaxTextValue;
    if (i > 0) select += ", ";
    select += cut(quote_identifier(column.name, quote), limit);
  }
  return select + " FROM " + from;
}

DbResult<void> read_requested(const std::string& select, const std::string& from,
                              const std::string& key, const ReadRequest& request,
                              const RowVisitor& visit, const RunStatement& run) {
  const std::size_t width = request.columns.size();
  if (request.all_rows) return run(select, width, visit);
  const std::string first_rows = select + " LIMIT " + std::to_string(request.sample_rows);
  if (key.empty()) return run(first_rows, width, visit);
  std::optional<std::pair<long long, long long>> bounds;
  auto found =
      run("SELECT MIN(" + key + "), MAX(" + key + ") FROM " + from, 2,
          [&](const std::vector<std::optional<std::string_view>>& row) {
            long long low = 0, high = 0;
            if (row[0] && row[1] && whole_number(*row[0], low) && whole_number(*row[1], high)) {
              bounds.emplace(low, high);
            }
          });
  if (!found.ok()) return found;
  if (!bounds) return run(first_rows, width, visit);
  const KeySpread spread = spread_keys(bounds->first, bounds->second, request.sample_rows);
  for (const auto& [first, last] : spread.ranges) {
    auto part = run(select + " WHERE " + key + " BETWEEN " + std::to_string(first) + " AND " +
                        std::to_string(last) + " ORDER BY " + key + " LIMIT " +
                        std::to_string(spread.per_part),
                    width, visit);
    if (!part.ok()) return part;
  }
  return {};
}

}  // namespace tolmark::db
