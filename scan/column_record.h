// What every output format shows of a database column verdict: its place
// ("ADDRESS schema.table.column", then " $.json.path" for a JSON leaf) and its share of the
// rows as a short decimal. Pure functions. Tested by tests/scan/database_cli_test.cc.
#ifndef TOLMARK_SCAN_COLUMN_RECORD_H_
#define TOLMARK_SCAN_COLUMN_RECORD_H_

#include <string>

#include "db/column_verdict.h"

namespace tolmark::scan {

std::string column_place(const db::ColumnVerdict& verdict);

// "1", "0.5", "0.0333": at most four decimals, no trailing zeros.
std::string share_text(double share);

// What the text format adds after a verdict: the reason of a rejected one, the Aadhaar vault
// flag; empty when there is nothing to add.
std::string verdict_note(const db::ColumnVerdict& verdict);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_COLUMN_RECORD_H_
