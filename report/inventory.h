// The inventory file (--inventory FILE): a CSV table that a data protection officer keeps, one
// row per location and kind of personal data:
//   location_kind,location,rule_set,rule,confidence,count,first_seen,last_seen,status,gone_since,
//   purpose,lawful_basis,data_principals,retention,recipients,notes
// A scan owns the columns up to gone_since; the officer owns the six after it, which a scan
// never changes. A location the scan covered but no longer found stays, marked "gone" with the
// date it was first missed. Rows keep their order; new ones are appended.
//
// The file is read strictly (it is outside input): the header exactly as above, every row with
// as many fields, known kinds and confidences, numbers and YYYY-MM-DD dates where they belong,
// no key twice. A field that a spreadsheet would run as a formula is written with a leading
// single quote, which reading takes off again.
//
// Thread-safety: pure functions. Tested by tests/report/inventory_test.cc and fuzzed by
// tests/report/fuzz/inventory_fuzzer.cc.
#ifndef TOLMARK_REPORT_INVENTORY_H_
#define TOLMARK_REPORT_INVENTORY_H_

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "report/location.h"

namespace tolmark::report {

// The officer's columns, in file order.
inline constexpr std::array<std::string_view, 6> kOfficerColumns = {
    "purpose", "lawful_basis", "data_principals", "retention", "recipients", "notes"};

struct InventoryRow {
  LocationKey key;
  RowConfidence confidence = RowConfidence::kPattern;
  std::uint64_t count = 0;
  std::string first_seen;  // YYYY-MM-DD
  std::string last_seen;
  bool gone = false;
  std::string gone_since;  // empty unless gone
  std::array<std::string, kOfficerColumns.size()> officer;
};

enum class InventoryError { kMalformed };

// The message names the line: "3: expected 16 fields, found 15".
base::Result<std::vector<InventoryRow>, InventoryError> parse_inventory(std::string_view text);

std::string render_inventory(const std::vector<InventoryRow>& rows);

// The inventory after a scan on `date` found `found`: known rows get the scan's confidence,
// count and last_seen (and are present again); new rows are appended; rows not found for
// which `covered` is true are marked gone (keeping the first date they were missed).
std::vector<InventoryRow> merge_inventory(std::vector<InventoryRow> rows,
                                          const std::vector<LocationRow>& found,
                                          std::string_view date,
                                          const std::function<bool(const LocationKey&)>& covered);

}  // namespace tolmark::report

#endif  // TOLMARK_REPORT_INVENTORY_H_
