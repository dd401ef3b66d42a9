#include "scan/database_options.h"

#include <algorithm>
#include <charconv>

namespace tolmark::scan {
namespace {

std::optional<std::uint64_t> whole_number(std::string_view text) {
  std::uint64_t value = 0;
  if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

bool database_support() {
#ifdef _WIN32
  return false;
#else
  return true;
#endif
}

std::vector<OptionRow> database_option_rows() {
  return {
      {"db", 0, "URL",
       "Classify the columns of a database: postgresql://, mysql://, mariadb:// or sqlite:// "
       "(repeatable)",
       true, false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         if (!database_support()) return "this build of tolmark-scan has no database support";
         if (v.empty()) return "the address is empty";
         o.databases.emplace_back(v);
         return std::nullopt;
       }},
      {"sample-rows", 0, "N", "Rows read per table, spread over it [default: 10000]", false, false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         const auto rows = whole_number(v);
         if (!rows || *rows == 0 || *rows > 1000000000) {
           return "expected a whole number from 1 to 1000000000";
         }
         o.sample_rows = *rows;
         return std::nullopt;
       }},
      {"all-rows", 0, "", "Read every row of every table instead of a sample", false, false,
       [](ScanOptions& o, std::string_view) -> std::optional<std::string> {
         o.all_rows = true;
         return std::nullopt;
       }},
      {"db-views", 0, "", "Also read views", false, false,
       [](ScanOptions& o, std::string_view) -> std::optional<std::string> {
         o.db_views = true;
         return std::nullopt;
       }},
      {"db-timeout", 0, "SECONDS", "Longest a database statement may run [default: 60]", false,
       false,
       [](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
         const auto seconds = whole_number(v);
         if (!seconds || *seconds == 0 || *seconds > 86400) {
           return "expected a whole number of seconds from 1 to 86400";
         }
         o.db_timeout = static_cast<unsigned>(*seconds);
         return std::nullopt;
       }},
  };
}

std::optional<std::string> database_conflict(const ScanOptions& options,
                                             const std::vector<std::string>& given) {
  const auto was_given = [&](std::string_view name) {
    return std::find(given.begin(), given.end(), name) != given.end();
  };
  if (options.databases.empty()) {
    for (std::string_view name : {"sample-rows", "all-rows", "db-views", "db-timeout"}) {
      if (was_given(name)) return "--" + std::string(name) + " only applies with --db";
    }
    return std::nullopt;
  }
  if (options.all_rows && was_given("sample-rows")) {
    return "--sample-rows cannot be used with --all-rows";
  }
  if (options.redact) return "--redact cannot be used with --db";
  if (options.pipe != PipeMode::kOff) return "--db cannot be used with --pipe or --pipe-plain";
  return std::nullopt;
}

}  // namespace tolmark::scan
