#include "scan/inventory_update.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

#include "scan/atomic_file.h"

namespace tolmark::scan {

base::Result<std::vector<report::InventoryRow>, InventoryFileError> load_inventory(
    const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (errno == ENOENT) return std::vector<report::InventoryRow>{};
    return base::make_error(InventoryFileError::kUnreadable,
                            path + ": cannot read the inventory: " + std::strerror(errno));
  }
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) {
    return base::make_error(InventoryFileError::kUnreadable, path + ": cannot read the inventory");
  }
  auto rows = report::parse_inventory(text.str());
  if (!rows.ok()) {
    return base::make_error(InventoryFileError::kMalformed, path + ":" + rows.error().message);
  }
  return std::move(rows).value();
}

namespace {

// Is `location` the PATH `root` or under it?
bool under(std::string_view location, std::string_view root) {
  while (root.size() > 1 && root.back() == '/') root.remove_suffix(1);
  if (root == "." || root == "./") return !location.starts_with("/");
  if (!location.starts_with(root)) return false;
  return location.size() == root.size() || location[root.size()] == '/' || root.back() == '/';
}

}  // namespace

base::Result<void, InventoryFileError> update_inventory(const ScanOptions& options,
                                                        std::vector<report::InventoryRow> rows,
                                                        const report::FindingsTable& found,
                                                        bool complete, const std::string& date) {
  // The databases the run reached, as their verdicts name them (the address before the space).
  std::set<std::string, std::less<>> databases;
  for (const report::LocationRow& row : found.rows()) {
    if (row.key.kind != report::LocationKind::kColumn) continue;
    databases.insert(row.key.location.substr(0, row.key.location.find(' ')));
  }
  const auto covered = [&](const report::LocationKey& key) {
    if (!complete) return false;
    switch (key.kind) {
      case report::LocationKind::kFile:
        for (const std::string& path : options.paths) {
          if (path != "-" && under(key.location, path)) return true;
        }
        return false;
      case report::LocationKind::kColumn:
        return databases.contains(std::string_view(key.location).substr(0, key.location.find(' ')));
      case report::LocationKind::kCommit:
        return false;
    }
    return false;
  };
  const std::string text = report::render_inventory(
      report::merge_inventory(std::move(rows), found.rows(), date, covered));
  auto written = write_file_atomically(*options.inventory, text);
  if (!written.ok()) {
    return base::make_error(
        InventoryFileError::kUnwritable,
        *options.inventory + ": cannot write the inventory: " + written.error().message);
  }
  return {};
}

std::string scan_date(const char* source_date_epoch) {
  std::int64_t seconds = 0;
  const std::string_view given = source_date_epoch != nullptr ? source_date_epoch : "";
  const auto [end, error] = std::from_chars(given.data(), given.data() + given.size(), seconds);
  if (given.empty() || error != std::errc() || end != given.data() + given.size() || seconds < 0) {
    seconds = std::chrono::duration_cast<std::chrono::seconds>(
                  std::chrono::system_clock::now().time_since_epoch())
                  .count();
  }
  const std::chrono::sys_days day{std::chrono::floor<std::chrono::days>(
      std::chrono::sys_seconds{std::chrono::seconds{seconds}})};
  const std::chrono::year_month_day ymd{day};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
  return text;
}

}  // namespace tolmark::scan
