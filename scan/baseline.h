// Baselines: the fingerprints of findings that a team has accepted, so that a later scan
// reports only what is new. A baseline is a small JSON document, written by --write-baseline
// and read by --baseline:
//
//   {
//     "format": "tolmark-scan baseline",
//     "version": 1,
//     "key_check": "<32 hex digits: the key check value of the fingerprint key>",
//     "rule_sets": ["pii", "secrets"],
//     "findings": [
//       {"fingerprint": "<32 hex digits>", "rule_set": "secrets",
//        "rule": "Stripe Secret Key", "path": "src/pay.py"}
//     ]
//   }
//
// One entry per fingerprint, sorted by fingerprint, with the path where it was first seen (for
// the reader's orientation only; suppression looks at the fingerprint alone). A baseline holds
// no values, no samples and no line numbers, and no hash of a value that could be computed
// without the key.
//
// Reading never turns a problem into an empty baseline, which would silently report every
// accepted finding again (or, worse, hide that the file is not the one meant): a missing,
// unreadable, malformed, other-version or other-key file is an error.
//
// Thread-safety: plain values and free functions. Tested by tests/scan/baseline_test.cc;
// parse_baseline is fuzzed by tests/scan/fuzz/baseline_fuzzer.cc.
#ifndef TOLMARK_SCAN_BASELINE_H_
#define TOLMARK_SCAN_BASELINE_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "base/error.h"

namespace tolmark::scan {

inline constexpr int kBaselineVersion = 1;
// A baseline larger than this is refused rather than read into memory (about two million
// findings).
inline constexpr std::uint64_t kMaxBaselineBytes = 256ull * 1024 * 1024;

enum class BaselineError {
  kMissing,       // no such file
  kUnreadable,    // cannot be opened or read, not a regular file, or too large
  kMalformed,     // not JSON, truncated, or not shaped like a baseline
  kOtherVersion,  // a baseline of another format version
  kOtherKey,      // written under another fingerprint key
  kWriteFailed,   // --write-baseline could not replace the file
};

struct BaselineEntry {
  std::string fingerprint;
  std::string rule_set;
  std::string rule;
  std::string path;  // where the finding was first seen
};

struct Baseline {
  std::string key_check;
  std::vector<std::string> rule_sets;
  std::vector<BaselineEntry> entries;  // sorted by fingerprint, no two alike

  std::unordered_set<std::string> fingerprints() const;
};

// Collects a scan's findings in output order; the first path seen for a fingerprint is kept.
class BaselineBuilder {
 public:
  BaselineBuilder(std::string key_check, std::vector<std::string> rule_sets)
      : key_check_(std::move(key_check)), rule_sets_(std::move(rule_sets)) {}
  void add(std::string_view fingerprint, std::string_view rule_set, std::string_view rule,
           std::string_view path);
  Baseline finish() &&;

 private:
  std::string key_check_;
  std::vector<std::string> rule_sets_;
  std::map<std::string, BaselineEntry, std::less<>> entries_;
};

// The document above, pretty-printed (two-space indent), ending in a line feed. Bytes of a
// path that are not UTF-8 are written as U+FFFD.
std::string render_baseline(const Baseline& baseline);

// Checks shape and version, not the key. `name` (the file's path) starts every message.
base::Result<Baseline, BaselineError> parse_baseline(std::string_view text, std::string_view name);

// Reads and parses `path`, then refuses a baseline whose key check value is not
// `expected_key_check`.
base::Result<Baseline, BaselineError> read_baseline(const std::string& path,
                                                    std::string_view expected_key_check);

// Replaces `path` atomically with the rendered baseline.
base::Result<void, BaselineError> write_baseline(const std::string& path, const Baseline& baseline);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_BASELINE_H_
