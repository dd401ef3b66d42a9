// The workbook (--format xlsx) for an auditor, written with libxlsxwriter: a "Summary" sheet
// (the scan's date, inputs, rule sets, version and findings by kind) and an "Inventory" sheet
// with one row per location and kind, the officer's columns included when an inventory is
// given, its header frozen and filters on. Every value is written as a string cell or a number,
// never as a formula, so a name that starts with = + - @ stays inert.
//
// Not in the Windows build (no libxlsxwriter there). Tested by tests/report/xlsx_test.py.
#ifndef TOLMARK_REPORT_XLSX_WORKBOOK_H_
#define TOLMARK_REPORT_XLSX_WORKBOOK_H_

#include <string>
#include <vector>

#include "report/html_page.h"
#include "report/location.h"

namespace tolmark::report {

// Opens libxlsxwriter (once; it is not linked, so that a run without a workbook does not load
// it); returns an empty string, or why it cannot be opened.
std::string load_xlsx_writer();

// Writes the workbook to `path`; returns an empty string, or why it failed.
std::string write_xlsx_workbook(const std::string& path, const std::vector<LocationRow>& rows,
                                const ReportFacts& facts);

}  // namespace tolmark::report

#endif  // TOLMARK_REPORT_XLSX_WORKBOOK_H_
