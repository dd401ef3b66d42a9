// The report page (--format html): one self-contained HTML document that a data protection
// officer opens from a file share. Inline CSS, bar charts drawn here as inline SVG, and a small
// inline script that sorts and filters the table; the page reads in full without it, and in
// print. A Content-Security-Policy forbids every fetch: the page makes no request at all.
// Every value is escaped; the table shows only the masked samples the scan already has.
//
// Shows: the scan's date, inputs, rule sets and version; findings by kind and confidence; the
// locations with the most findings; the flags (full Aadhaar numbers outside a vault, secrets in
// the same location as personal data); the table of locations, with the officer's columns when
// an inventory is given.
//
// Thread-safety: pure function. Tested by tests/report/html_page_test.cc (in Chromium).
#ifndef TOLMARK_REPORT_HTML_PAGE_H_
#define TOLMARK_REPORT_HTML_PAGE_H_

#include <string>
#include <vector>

#include "report/inventory.h"
#include "report/location.h"

namespace tolmark::report {

struct ReportFacts {
  std::string date;  // YYYY-MM-DD
  std::string version;
  std::vector<std::string> inputs;
  std::vector<std::string> rule_sets;
  // When an inventory is given: its rows, whose officer columns the table shows.
  const std::vector<InventoryRow>* inventory = nullptr;
};

std::string render_html_page(const std::vector<LocationRow>& rows, const ReportFacts& facts);

// Appends `text` escaped for HTML text and attribute values (& < > " '); bytes that are not
// well-formed UTF-8 become U+FFFD.
void append_html_text(std::string& out, std::string_view text);

}  // namespace tolmark::report

#endif  // TOLMARK_REPORT_HTML_PAGE_H_
