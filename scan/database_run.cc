#include "scan/database_run.h"

#include <thread>

#include "db/database_scan.h"
#include "db/database_url.h"
#include "scan/platform/interrupt.h"

namespace tolmark::scan {
namespace {

bool reported(const ScanOptions& options, db::ColumnConfidence confidence) {
  switch (confidence) {
    case db::ColumnConfidence::kValidated:
      return true;
    case db::ColumnConfidence::kPattern:
    case db::ColumnConfidence::kName:
      return !options.validated_only;
    case db::ColumnConfidence::kRejected:
      return options.show_rejected;
  }
  return true;
}

}  // namespace

DatabaseRunCounts run_databases(const ScanOptions& options, const engines::LineScanner& scanner,
                                Printer& printer, Diagnostics& diagnostics) {
  DatabaseRunCounts counts;
  db::DatabaseScanOptions scan_options;
  scan_options.sample_rows = options.sample_rows;
  scan_options.all_rows = options.all_rows;
  scan_options.include_views = options.db_views;
  scan_options.timeout_seconds = options.db_timeout;
  scan_options.threads =
      options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  for (const std::string& address : options.databases) {
    if (platform::interruption() != 0) break;  // the database being scanned is finished first
    auto url = db::parse_database_url(address);
    if (!url.ok()) {
      // The address as typed may hold a password: only its scheme is shown, if it has one.
      const std::size_t scheme_end = address.find("://");
      diagnostics.error(scheme_end == std::string::npos ? std::string("--db")
                                                        : address.substr(0, scheme_end) + "://...",
                        url.error().message);
      ++counts.unreadable;
      continue;
    }
    if (url.value().password_in_url) {
      diagnostics.note(url.value().shown,
                       "a password written in the address is visible to other users; prefer a "
                       "password file or option file");
    }
    auto scanned =
        db::scan_database(url.value(), scanner, scan_options, [&](db::TableOutcome&& table) {
          if (table.error) {
            diagnostics.error(table.location, *table.error);
            return;
          }
          for (const db::ColumnVerdict& verdict : table.verdicts) {
            if (!reported(options, verdict.confidence)) continue;
            ++counts.verdicts;
            if (verdict.confidence != db::ColumnConfidence::kRejected) ++counts.findings;
            printer.column_verdict(verdict);
          }
        });
    if (!scanned.ok()) {
      diagnostics.error(url.value().shown, scanned.error().message);
      ++counts.unreadable;
      continue;
    }
    ++counts.databases;
    counts.tables += scanned.value().tables;
    counts.unreadable += scanned.value().unreadable;
  }
  return counts;
}

}  // namespace tolmark::scan
