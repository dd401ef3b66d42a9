#include "scan/cli/suppression_rows.h"

namespace tolmark::scan::cli {
namespace {

using Field = std::optional<std::string> SuppressionOptions::*;

OptionRow file_row(std::string name, std::string help, Field field) {
  return OptionRow{std::move(name),
                   0,
                   "FILE",
                   std::move(help),
                   false,
                   false,
                   [field](ScanOptions& o, std::string_view v) -> std::optional<std::string> {
                     if (v.empty()) return "the file name is empty";
                     o.suppressions.*field = std::string(v);
                     return std::nullopt;
                   }};
}

OptionRow switch_row(std::string name, std::string help, bool SuppressionOptions::*field,
                     bool value) {
  return OptionRow{std::move(name),
                   0,
                   "",
                   std::move(help),
                   false,
                   false,
                   [field, value](ScanOptions& o, std::string_view) -> std::optional<std::string> {
                     o.suppressions.*field = value;
                     return std::nullopt;
                   }};
}

}  // namespace

std::vector<OptionRow> suppression_option_rows() {
  return {
      file_row("fingerprint-key-file",
               "Key of the finding fingerprints [default: $TOLMARK_FINGERPRINT_KEY_FILE]",
               &SuppressionOptions::fingerprint_key_file),
      switch_row("show-fingerprints", "Show each finding's fingerprint in text output",
                 &SuppressionOptions::show_fingerprints, true),
      file_row("baseline", "Leave out the findings whose fingerprints FILE lists",
               &SuppressionOptions::baseline),
      file_row("write-baseline", "Write the fingerprints of this scan's findings to FILE",
               &SuppressionOptions::write_baseline),
      switch_row("no-inline-allows", "Report findings that tolmark:allow comments allow",
                 &SuppressionOptions::inline_allows, false),
      file_row("config", "Project file to read instead of .tolmark.toml at the scan root",
               &SuppressionOptions::config),
      switch_row("no-project-file", "Read no project file (for a tree that is not trusted)",
                 &SuppressionOptions::no_project_file, true),
  };
}

}  // namespace tolmark::scan::cli
