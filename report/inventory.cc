/*
 * Reads, writes and updates the officer's inventory CSV. parse_inventory pulls records one at a
 * time through read_record and checks the header against kScanColumns followed by kOfficerColumns.
 * It turns each later record into an InventoryRow with parse_row and refuses a second row whose
 * key_text it has already seen. render_inventory writes the same layout back with CRLF line ends
 * and quotes values through append_field, so its output parses again to the same rows.
 * merge_inventory folds one scan's LocationRows into rows that an earlier parse returned.
 */
#include "report/inventory.h"

#include <charconv>
#include <unordered_map>

namespace tolmark::report {
namespace {

// The scan's columns in file order; the officer's columns follow them, so every row has kColumns
// (16) fields.
constexpr std::array<std::string_view, 10> kScanColumns = {
    "location_kind", "location",   "rule_set",  "rule",   "confidence",
    "count",         "first_seen", "last_seen", "status", "gone_since"};
constexpr std::size_t kColumns = kScanColumns.size() + kOfficerColumns.size();

using Malformed = base::Error<InventoryError>;

// Every parse error carries the line where its record starts: malformed(3, "x") gives "3: x".
Malformed malformed(std::size_t line, std::string_view message) {
  return base::make_error(InventoryError::kMalformed,
                          std::to_string(line) + ": " + std::string(message));
}

// Characters that make a spreadsheet read a cell as a formula when they start it.
bool formula_start(char c) {
  return c == '=' || c == '+' || c == '-' || c == '@' || c == '\t' || c == '\r';
}

// A value a spreadsheet would run as a formula, after any single quotes that lead it: written
// with one more quote, which reading takes off, so that every value reads back as it was.
bool needs_guard(std::string_view text) {
  // Leading quotes are skipped before the test: for "''=A1" first is 2 and '=' starts a formula,
  // so writing adds a third quote. An empty text, or one of quotes only, needs no guard.
  const std::size_t first = text.find_first_not_of('\'');
  return first != std::string_view::npos && formula_start(text[first]);
}
// On reading, a field counts as guarded only when it starts with a quote and what follows the
// quotes would start a formula; one quote is then removed, so "''=A1" reads as "'=A1" while "'abc"
// stays as it is.
bool guarded(std::string_view field) { return field.starts_with('\'') && needs_guard(field); }

// One record of RFC 4180 CSV from `text` at `pos`; `line` counts the lines it spans.
struct Record {
  std::vector<std::string> fields;
  std::size_t line = 0;  // where it starts
};

// Moves pos past one record and its line end, and moves line past every newline it consumes, those
// inside quoted fields included, so the next call starts on the next record. A quote opens a
// quoted field only as the field's first character, and a doubled quote inside it stands for one
// quote.
base::Result<Record, InventoryError> read_record(std::string_view text, std::size_t& pos,
                                                 std::size_t& line) {
  Record record;
  record.line = line;
  std::string field;
  while (true) {
    field.clear();
    if (pos < text.size() && text[pos] == '"') {
      const std::size_t opened = line;
      ++pos;
      while (true) {
        // The error names the line where the quote opened, not the line where the text ran out.
        if (pos >= text.size()) return malformed(opened, "a quoted field is not closed");
        const char c = text[pos++];
        if (c == '"') {
          if (pos < text.size() && text[pos] == '"') {
            field.push_back('"');
            ++pos;
            continue;
          }
          break;
        }
        if (c == '\n') ++line;
        field.push_back(c);
      }
    } else {
      // An unquoted field stops at a comma or at either line-end byte; a carriage return is
      // accepted below only as the first byte of CRLF.
      while (pos < text.size() && text[pos] != ',' && text[pos] != '\n' && text[pos] != '\r') {
        if (text[pos] == '"') return malformed(line, "a quote inside an unquoted field");
        field.push_back(text[pos++]);
      }
    }
    // The guard is removed from quoted and unquoted fields alike, to match append_field, which
    // quotes every guarded value.
    if (guarded(field)) field.erase(0, 1);
    record.fields.push_back(field);
    // Text that ends right after a field ends the record, so a last row without a line end is
    // still read.
    if (pos >= text.size()) return record;
    const char c = text[pos++];
    if (c == ',') continue;
    if (c == '\r') {
      if (pos >= text.size() || text[pos] != '\n') {
        return malformed(line, "a carriage return outside quotes");
      }
      ++pos;
    } else if (c != '\n') {
      return malformed(line, "text after a closing quote");
    }
    ++line;
    return record;
  }
}

bool is_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// Joins the kind name and the three key parts with a NUL byte between each, so "ab" then "c" and
// "a" then "bc" give different texts. It keys the maps that find repeated rows here and matching
// rows in merge_inventory.
std::string key_text(const LocationKey& key) {
  std::string text(location_kind_name(key.kind));
  for (const std::string* part : {&key.location, &key.rule_set, &key.rule}) {
    text.push_back('\0');
    text.append(*part);
  }
  return text;
}

// Checks the fields in column order and returns at the first fault, naming the record's first
// line.
base::Result<InventoryRow, InventoryError> parse_row(const Record& record) {
  const auto& f = record.fields;
  if (f.size() != kColumns) {
    return malformed(record.line, "expected " + std::to_string(kColumns) + " fields, found " +
                                      std::to_string(f.size()));
  }
  InventoryRow row;
  const auto kind = parse_location_kind(f[0]);
  if (!kind) return malformed(record.line, "location_kind must be file, column or commit");
  row.key = {*kind, f[1], f[2], f[3]};
  if (row.key.location.empty()) return malformed(record.line, "the location is empty");
  const auto confidence = parse_row_confidence(f[4]);
  if (!confidence) {
    return malformed(record.line,
                     "confidence must be validated, pattern, name, low, placeholder or rejected");
  }
  row.confidence = *confidence;
  const std::string& count = f[5];
  // from_chars rejects a sign, trailing text and values above 2^64-1: for "12x" end stops at 'x'.
  // An empty count is caught by the separate empty check.
  const auto [end, error] = std::from_chars(count.data(), count.data() + count.size(), row.count);
  if (count.empty() || error != std::errc() || end != count.data() + count.size()) {
    return malformed(record.line, "count must be a whole number");
  }
  if (!is_date(f[6]) || !is_date(f[7])) {
    return malformed(record.line, "first_seen and last_seen must be dates (YYYY-MM-DD)");
  }
  row.first_seen = f[6];
  row.last_seen = f[7];
  // Status and gone_since must agree: "gone" needs a date and "present" needs an empty gone_since;
  // any other status is refused.
  if (f[8] == "gone") {
    if (!is_date(f[9])) return malformed(record.line, "a gone row needs gone_since (YYYY-MM-DD)");
    row.gone = true;
    row.gone_since = f[9];
  } else if (f[8] != "present" || !f[9].empty()) {
    return malformed(record.line, "status must be present, or gone with gone_since");
  }
  for (std::size_t i = 0; i < kOfficerColumns.size(); ++i) {
    row.officer[i] = f[kScanColumns.size() + i];
  }
  return row;
}

// Quotes a value that holds a comma, a quote, CR or LF, or that needs a formula guard, and doubles
// each quote inside. "=1" is written as "'=1" in quotes; read_record unquotes it and then takes
// the guard off, giving "=1".
void append_field(std::string& out, std::string_view text) {
  const bool formula = needs_guard(text);
  const bool quoted = formula || text.find_first_of(",\"\r\n") != std::string_view::npos;
  if (!quoted) {
    out.append(text);
    return;
  }
  out.push_back('"');
  if (formula) out.push_back('\'');
  for (char c : text) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
}

}  // namespace

base::Result<std::vector<InventoryRow>, InventoryError> parse_inventory(std::string_view text) {
  std::size_t pos = 0;
  std::size_t line = 1;
  // The mark is skipped before the emptiness check, so a file holding only the mark still lacks a
  // header.
  if (text.starts_with("\xEF\xBB\xBF")) pos = 3;  // the byte-order mark spreadsheets write
  if (pos >= text.size()) return malformed(1, "the header row is missing");
  auto header = read_record(text, pos, line);
  if (!header.ok()) return header.error();
  const auto& names = header.value().fields;
  bool header_ok = names.size() == kColumns;
  for (std::size_t i = 0; header_ok && i < kColumns; ++i) {
    header_ok = names[i] == (i < kScanColumns.size() ? kScanColumns[i]
                                                     : kOfficerColumns[i - kScanColumns.size()]);
  }
  if (!header_ok) return malformed(1, "the header row is not that of an inventory");

  std::vector<InventoryRow> rows;
  std::unordered_map<std::string, std::size_t> seen;
  while (pos < text.size()) {
    auto record = read_record(text, pos, line);
    if (!record.ok()) return record.error();
    // A blank line reads as a single empty field and is skipped, so blank lines between or after
    // rows are allowed.
    if (record.value().fields.size() == 1 && record.value().fields[0].empty()) continue;
    auto row = parse_row(record.value());
    if (!row.ok()) return row.error();
    // The map keeps the line of each key's first row, which the message for a repeat cites.
    const auto [at, added] = seen.emplace(key_text(row.value().key), record.value().line);
    if (!added) {
      return malformed(record.value().line,
                       "the same location and kind as line " + std::to_string(at->second));
    }
    rows.push_back(std::move(row).value());
  }
  return rows;
}

// Kind, confidence, count, dates and status are written as they stand; only key parts and officer
// values go through append_field.
std::string render_inventory(const std::vector<InventoryRow>& rows) {
  std::string out;
  for (std::size_t i = 0; i < kColumns; ++i) {
    if (i > 0) out.push_back(',');
    out.append(i < kScanColumns.size() ? kScanColumns[i]
                                       : kOfficerColumns[i - kScanColumns.size()]);
  }
  out.append("\r\n");
  for (const InventoryRow& row : rows) {
    out.append(location_kind_name(row.key.kind));
    for (const std::string* part : {&row.key.location, &row.key.rule_set, &row.key.rule}) {
      out.push_back(',');
      append_field(out, *part);
    }
    out.push_back(',');
    out.append(row_confidence_name(row.confidence));
    out.append(",").append(std::to_string(row.count));
    out.append(",").append(row.first_seen).append(",").append(row.last_seen);
    // A present row has an empty gone_since, so ",present," closes the row's status with an empty
    // gone_since field.
    out.append(row.gone ? ",gone," : ",present,").append(row.gone_since);
    for (const std::string& value : row.officer) {
      out.push_back(',');
      append_field(out, value);
    }
    out.append("\r\n");
  }
  return out;
}

std::vector<InventoryRow> merge_inventory(std::vector<InventoryRow> rows,
                                          const std::vector<LocationRow>& found,
                                          std::string_view date,
                                          const std::function<bool(const LocationKey&)>& covered) {
  std::unordered_map<std::string, std::size_t> known;
  // Indices are stored rather than pointers, because appending to rows below can move its
  // elements.
  for (std::size_t i = 0; i < rows.size(); ++i) known.emplace(key_text(rows[i].key), i);
  // Sized to the rows from before the scan; appended rows get no entry, so the second loop never
  // marks them gone.
  std::vector<bool> updated(rows.size(), false);
  for (const LocationRow& scanned : found) {
    const auto at = known.find(key_text(scanned.key));
    InventoryRow* row = nullptr;
    if (at == known.end()) {
      InventoryRow added;
      added.key = scanned.key;
      rows.push_back(std::move(added));
      row = &rows.back();
      // first_seen is set only for a new row; a known row keeps its first date.
      row->first_seen = std::string(date);
    } else {
      row = &rows[at->second];
      updated[at->second] = true;
    }
    row->confidence = scanned.confidence();
    row->count = scanned.total();
    row->last_seen = std::string(date);
    row->gone = false;
    row->gone_since.clear();
  }
  for (std::size_t i = 0; i < updated.size(); ++i) {
    InventoryRow& row = rows[i];
    // A row that is already gone keeps its earlier gone_since, and a row whose key covered rejects
    // is left as it was.
    if (updated[i] || row.gone || !covered(row.key)) continue;
    row.gone = true;
    row.gone_since = std::string(date);
  }
  return rows;
}

}  // namespace tolmark::report
