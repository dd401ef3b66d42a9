/*
 * Writes the report as an XLSX workbook through libxlsxwriter, which is loaded at run time.
 * write_xlsx_workbook first fills a Summary sheet with the scan facts and totals per kind of data.
 * It then fills an Inventory sheet with one row per LocationRow, joined to the officer's columns
 * by key_text when facts.inventory is set. Every string cell passes through cell_text first. The
 * function returns an error message, or an empty string once the file is written.
 */
#include "report/xlsx_workbook.h"

#include <map>
#include <unordered_map>

#include "report/xlsxwriter_functions.h"

namespace tolmark::report {
namespace {

// Kind name and key parts joined by NUL bytes, the key that matches inventory rows to scanned rows
// below.
std::string key_text(const LocationKey& key) {
  std::string text(location_kind_name(key.kind));
  for (const std::string* part : {&key.location, &key.rule_set, &key.rule}) {
    text.push_back('\0');
    text.append(*part);
  }
  return text;
}

// libxlsxwriter takes C strings: a NUL byte in a value would cut it, so it is shown as U+FFFD.
std::string cell_text(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (c == '\0') {
      // The UTF-8 bytes of U+FFFD.
      out.append("\xEF\xBF\xBD");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace

std::string load_xlsx_writer() {
  // The result is kept in a function-local static, so loading is tried once per process and later
  // calls return the same message; an empty message means the load succeeded.
  static const std::string error = base::load_shared_functions(
      TOLMARK_XLSXWRITER_SONAME, [](const base::SharedLibrary& library, std::string& error) {
        TOLMARK_XLSXWRITER_FUNCTIONS(TOLMARK_LOAD_SHARED_FUNCTION)
      });
  return error;
}

std::string write_xlsx_workbook(const std::string& path, const std::vector<LocationRow>& rows,
                                const ReportFacts& facts) {
  if (const std::string missing = load_xlsx_writer(); !missing.empty()) {
    return "cannot load libxlsxwriter: " + missing;
  }
  lxw_workbook_options options = {};
  options.constant_memory = LXW_FALSE;
  options.tmpdir = nullptr;
  // zip64 lets the written file grow past the size limits of plain zip; constant_memory is off, so
  // each worksheet is kept in memory until the workbook is closed.
  options.use_zip64 = LXW_TRUE;
  lxw_workbook* book = workbook_new_opt(path.c_str(), &options);
  if (book == nullptr) return "cannot create the workbook";
  lxw_format* bold = workbook_add_format(book);
  format_set_bold(bold);

  lxw_worksheet* summary = workbook_add_worksheet(book, "Summary");
  lxw_row_t at = 0;
  // Writes one bold label and its values joined with ", " on the next Summary row, then moves at
  // down one row.
  const auto fact = [&](const char* name, const std::vector<std::string>& values) {
    worksheet_write_string(summary, at, 0, name, bold);
    std::string joined;
    for (const std::string& value : values) joined += (joined.empty() ? "" : ", ") + value;
    worksheet_write_string(summary, at++, 1, cell_text(joined).c_str(), nullptr);
  };
  fact("Scanned on", {facts.date});
  fact("Inputs", facts.inputs);
  fact("Rule sets", facts.rule_sets);
  fact("Version", {facts.version});
  ++at;
  worksheet_write_string(summary, at, 0, "Rule set", bold);
  worksheet_write_string(summary, at, 1, "Kind of data", bold);
  worksheet_write_string(summary, at, 2, "Findings", bold);
  worksheet_write_string(summary, at++, 3, "Validated", bold);
  // Totals per (rule_set, rule) across all locations, ordered by the map's sorted keys. Two
  // locations of one kind with counts 3 (2 validated) and 5 (none validated) give Findings 8 and
  // Validated 2.
  std::map<std::pair<std::string, std::string>, std::pair<std::uint64_t, std::uint64_t>> kinds;
  for (const LocationRow& row : rows) {
    auto& [total, validated] = kinds[{row.key.rule_set, row.key.rule}];
    total += row.total();
    validated += row.counts[static_cast<std::size_t>(RowConfidence::kValidated)];
  }
  for (const auto& [kind, counts] : kinds) {
    worksheet_write_string(summary, at, 0, cell_text(kind.first).c_str(), nullptr);
    worksheet_write_string(summary, at, 1, cell_text(kind.second).c_str(), nullptr);
    worksheet_write_number(summary, at, 2, static_cast<double>(counts.first), nullptr);
    worksheet_write_number(summary, at++, 3, static_cast<double>(counts.second), nullptr);
  }
  worksheet_set_column(summary, 0, 1, 28, nullptr);

  lxw_worksheet* sheet = workbook_add_worksheet(book, "Inventory");
  std::vector<std::string> header = {"location_kind", "location", "rule_set",      "rule",
                                     "confidence",    "count",    "outside_vault", "samples"};
  // Officer columns are added only when an inventory is given, as columns 8 to 13 after the eight
  // scan columns.
  if (facts.inventory != nullptr)
    header.insert(header.end(), kOfficerColumns.begin(), kOfficerColumns.end());
  for (std::size_t c = 0; c < header.size(); ++c) {
    worksheet_write_string(sheet, 0, static_cast<lxw_col_t>(c), header[c].c_str(), bold);
  }
  std::unordered_map<std::string, const InventoryRow*> officer;
  if (facts.inventory != nullptr) {
    // emplace keeps the first inventory row for each key.
    for (const InventoryRow& row : *facts.inventory) officer.emplace(key_text(row.key), &row);
  }
  lxw_row_t r = 1;
  for (const LocationRow& row : rows) {
    std::string samples;
    // All samples share one cell, one per line.
    for (const std::string& sample : row.samples) samples += (samples.empty() ? "" : "\n") + sample;
    const std::string cells[] = {std::string(location_kind_name(row.key.kind)), row.key.location,
                                 row.key.rule_set, row.key.rule,
                                 std::string(row_confidence_name(row.confidence()))};
    for (lxw_col_t c = 0; c < 5; ++c) {
      worksheet_write_string(sheet, r, c, cell_text(cells[c]).c_str(), nullptr);
    }
    worksheet_write_number(sheet, r, 5, static_cast<double>(row.total()), nullptr);
    worksheet_write_boolean(sheet, r, 6, row.outside_vault, nullptr);
    worksheet_write_string(sheet, r, 7, cell_text(samples).c_str(), nullptr);
    if (facts.inventory != nullptr) {
      const auto it = officer.find(key_text(row.key));
      for (std::size_t i = 0; i < kOfficerColumns.size(); ++i) {
        // A scanned row with no matching inventory row gets empty officer cells.
        const std::string value = it != officer.end() ? it->second->officer[i] : std::string();
        worksheet_write_string(sheet, r, static_cast<lxw_col_t>(8 + i), cell_text(value).c_str(),
                               nullptr);
      }
    }
    ++r;
  }
  worksheet_freeze_panes(sheet, 1, 0);
  // The filter spans the header and every written row; with no rows r is 1, so it covers the
  // header alone.
  worksheet_autofilter(sheet, 0, 0, r - 1, static_cast<lxw_col_t>(header.size() - 1));
  worksheet_set_column(sheet, 1, 1, 48, nullptr);
  // Closing the workbook writes the file; a failure code is turned into the message that is
  // returned.
  const lxw_error error = workbook_close(book);
  if (error != LXW_NO_ERROR) return lxw_strerror(error);
  return {};
}

}  // namespace tolmark::report
