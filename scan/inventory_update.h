// --inventory FILE: read before the scan (a malformed file ends the run with "FILE:LINE: ..."
// before anything is scanned, and stays as it was), updated after it in one atomic replace.
// A location counts as covered by the run, and so may be marked gone, when the run read every
// input and the location lies under one of its PATHs (files) or in a database it scanned
// (columns); an incomplete run marks nothing gone.
//
// Thread-safety: called by the main thread. Tested by tests/scan/inventory_cli_test.cc.
#ifndef TOLMARK_SCAN_INVENTORY_UPDATE_H_
#define TOLMARK_SCAN_INVENTORY_UPDATE_H_

#include <string>
#include <vector>

#include "base/error.h"
#include "report/inventory.h"
#include "report/location.h"
#include "scan/options.h"

namespace tolmark::scan {

enum class InventoryFileError { kUnreadable, kMalformed, kUnwritable };

// A file that does not exist is an empty inventory.
base::Result<std::vector<report::InventoryRow>, InventoryFileError> load_inventory(
    const std::string& path);

base::Result<void, InventoryFileError> update_inventory(const ScanOptions& options,
                                                        std::vector<report::InventoryRow> rows,
                                                        const report::FindingsTable& found,
                                                        bool complete, const std::string& date);

// The scan's date, YYYY-MM-DD in UTC: from SOURCE_DATE_EPOCH (seconds) when it is set to a
// number, so that a rerun can be reproduced; otherwise today.
std::string scan_date(const char* source_date_epoch);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_INVENTORY_UPDATE_H_
