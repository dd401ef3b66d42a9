#include "db/database_scan.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "db/column_classifier.h"
#include "db/connection.h"

namespace tolmark::db {
namespace {

TableOutcome read_table(Connection& connection, const ClassifierContext& context,
                        const DatabaseUrl& url, const TableInfo& table,
                        const DatabaseScanOptions& options) {
  TableOutcome outcome;
  outcome.location = table_location(url.shown, table.schema, table.name);
  if (!table.catalogue_error.empty()) {
    outcome.error = table.catalogue_error;
    return outcome;
  }
  ReadRequest request;
  request.sample_rows = options.sample_rows;
  request.all_rows = options.all_rows;
  for (std::size_t i = 0; i < table.columns.size(); ++i) {
    if (table.columns[i].kind != ValueKind::kOther) request.columns.push_back(i);
  }
  TableClassifier classifier(context, url.shown, table, request.columns);
  if (!request.columns.empty()) {
    auto done = connection.read(table, request, [&](const auto& row) { classifier.row(row); });
    if (!done.ok()) {
      outcome.error = done.error().message;
      return outcome;
    }
  }
  outcome.rows = classifier.rows();
  outcome.verdicts = classifier.verdicts();
  return outcome;
}

}  // namespace

std::string table_location(const std::string& database, const std::string& schema,
                           const std::string& table) {
  return database + " " + (schema.empty() ? table : schema + "." + table);
}

DbResult<DatabaseScanCounts> scan_database(const DatabaseUrl& url,
                                           const engines::LineScanner& scanner,
                                           const DatabaseScanOptions& options,
                                           const std::function<void(TableOutcome&&)>& on_table) {
  const ConnectOptions connect_options{options.timeout_seconds, options.include_views};
  auto first = connect(url, connect_options);
  if (!first.ok()) return first.error();
  auto listed = first.value()->tables();
  if (!listed.ok()) return listed.error();
  const std::vector<TableInfo> tables = std::move(listed).value();
  const ClassifierContext context(scanner);

  // Finished tables wait in their slot until every table before them was handed over; the
  // thread that finishes the next one in order hands over what is ready.
  std::vector<std::optional<TableOutcome>> slots(tables.size());
  std::size_t next_out = 0;
  std::mutex mutex;
  std::atomic<std::size_t> next_table{0};
  DatabaseScanCounts counts;
  const auto finish = [&](std::size_t index, TableOutcome&& outcome) {
    std::lock_guard<std::mutex> lock(mutex);
    slots[index] = std::move(outcome);
    while (next_out < slots.size() && slots[next_out]) {
      TableOutcome ready = std::move(*slots[next_out]);
      slots[next_out].reset();
      ++next_out;
      ++(ready.error ? counts.unreadable : counts.tables);
      on_table(std::move(ready));
    }
  };
  const auto work = [&](Connection* connection, std::optional<std::string> connect_error) {
    while (true) {
      const std::size_t index = next_table.fetch_add(1);
      if (index >= tables.size()) return;
      if (connection == nullptr) {
        TableOutcome failed;
        failed.location = table_location(url.shown, tables[index].schema, tables[index].name);
        failed.error = connect_error.value_or("no connection");
        finish(index, std::move(failed));
        continue;
      }
      finish(index, read_table(*connection, context, url, tables[index], options));
    }
  };

  const std::size_t threads = std::max<std::size_t>(1, std::min(options.threads, tables.size()));
  std::vector<std::unique_ptr<Connection>> connections;
  std::vector<std::optional<std::string>> errors;
  connections.push_back(std::move(first).value());
  errors.emplace_back();
  for (std::size_t i = 1; i < threads; ++i) {
    auto more = connect(url, connect_options);
    if (more.ok()) {
      connections.push_back(std::move(more).value());
      errors.emplace_back();
    } else {
      break;  // fewer connections than asked: the server's limit; the ones open do the work
    }
  }
  std::vector<std::thread> workers;
  for (std::size_t i = 1; i < connections.size(); ++i) {
    workers.emplace_back(work, connections[i].get(), errors[i]);
  }
  work(connections[0].get(), errors[0]);
  for (std::thread& worker : workers) worker.join();
  return counts;
}

}  // namespace tolmark::db
