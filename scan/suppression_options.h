// The suppression options of tolmark-scan, as rows of its option table:
//   --fingerprint-key-file FILE  the key of the fingerprints (or TOLMARK_FINGERPRINT_KEY_FILE)
//   --show-fingerprints          text output shows each finding's fingerprint
//   --baseline FILE              leave out the findings whose fingerprint FILE lists
//   --write-baseline FILE        write this scan's fingerprints to FILE
//   --no-inline-allows           report what tolmark:allow markers allow (for audits)
//   --config FILE                the project file, instead of .tolmark.toml at the scan root
//   --no-project-file            read no project file (for trees that are not trusted)
//
// Thread-safety: plain data and pure functions. Tested by tests/scan/suppression_cli_test.cc.
#ifndef TOLMARK_SCAN_SUPPRESSION_OPTIONS_H_
#define TOLMARK_SCAN_SUPPRESSION_OPTIONS_H_

#include <optional>
#include <string>

namespace tolmark::scan {

inline constexpr const char* kFingerprintKeyVariable = "TOLMARK_FINGERPRINT_KEY_FILE";

struct SuppressionOptions {
  std::optional<std::string> fingerprint_key_file;
  bool show_fingerprints = false;
  std::optional<std::string> baseline;
  std::optional<std::string> write_baseline;
  bool inline_allows = true;
  std::optional<std::string> config;
  bool no_project_file = false;  // read no project file at all
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_SUPPRESSION_OPTIONS_H_
