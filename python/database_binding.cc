// scan_database(url, rules, sample_rows, all_rows, views, timeout, threads) -> (verdicts, errors)
// with the interpreter lock released for the whole scan. A verdict is a tuple in the order of
// tolmark.database.COLUMNS; an error is (location, message) for a table that could not be read.
// An address that is malformed, or a database that cannot be reached, raises
// ConnectionError with the address shown without its password.
#include "database_binding.h"

#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <tuple>
#include <vector>

#include "db/database_scan.h"
#include "db/database_url.h"
#include "engines/line_scanner.h"
#include "engines/rule_sets.h"

namespace py = pybind11;

namespace tolmark::python {
namespace {

using Verdict = std::tuple<std::string, std::string, std::string, std::string, std::string,
                           std::string, std::string, std::string, std::string, std::uint64_t,
                           std::uint64_t, double, std::vector<std::string>, bool>;

std::vector<engines::RuleSet> chosen_sets(const std::vector<std::string>& names) {
  const engines::RuleSetRegistry registry = engines::builtin_rule_sets();
  std::vector<engines::RuleSet> sets;
  for (const std::string& name : names) {
    if (!registry.contains(name)) throw py::value_error("unknown rule set '" + name + "'");
  }
  if (names.empty()) throw py::value_error("no rule set chosen");
  for (const std::string& name : registry.names()) {
    for (const std::string& chosen : names) {
      if (chosen == name) {
        sets.push_back(*registry.make(name));
        break;
      }
    }
  }
  return sets;
}

py::tuple scan_database(const std::string& address, const std::vector<std::string>& rules,
                        std::uint64_t sample_rows, bool all_rows, bool views, unsigned timeout,
                        std::size_t threads) {
  if (sample_rows == 0) throw py::value_error("sample_rows must be at least 1");
  if (timeout == 0) throw py::value_error("timeout must be at least 1 second");
  const engines::LineScanner scanner(chosen_sets(rules));
  auto url = db::parse_database_url(address);
  if (!url.ok()) throw py::value_error("malformed database address: " + url.error().message);
  db::DatabaseScanOptions options;
  options.sample_rows = sample_rows;
  options.all_rows = all_rows;
  options.include_views = views;
  options.timeout_seconds = timeout;
  options.threads = threads == 0 ? 1 : threads;
  std::vector<Verdict> verdicts;
  std::vector<std::pair<std::string, std::string>> errors;
  std::optional<std::string> failure;
  {
    py::gil_scoped_release released;
    auto done = db::scan_database(url.value(), scanner, options, [&](db::TableOutcome&& table) {
      if (table.error) errors.emplace_back(table.location, *table.error);
      for (db::ColumnVerdict& v : table.verdicts) {
        verdicts.emplace_back(v.database, v.schema, v.table, v.column, v.json_path, v.rule_set,
                              v.rule, db::column_confidence_name(v.confidence), v.reason, v.sampled,
                              v.matched, v.share, std::move(v.samples), v.outside_vault);
      }
    });
    if (!done.ok()) failure = done.error().message;
  }
  if (failure) throw py::value_error(url.value().shown + ": " + *failure);
  return py::make_tuple(verdicts, errors);
}

}  // namespace

void register_database(py::module_& module) {
  module.def("scan_database", &scan_database, py::arg("url"), py::arg("rules"),
             py::arg("sample_rows"), py::arg("all_rows"), py::arg("views"), py::arg("timeout"),
             py::arg("threads"));
}

}  // namespace tolmark::python
