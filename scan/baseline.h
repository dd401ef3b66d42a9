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
// unreadable, malformed, other-version, other-key or too large file is an error.
//
// Reading streams (baseline_reader.cc): the document goes through a JSON event parser one token
// at a time, and --baseline keeps each fingerprint as 16 bytes in one sorted vector, never a
// document tree or a string per entry. A baseline is bounded: at most kMaxBaselineBytes bytes
// (a regular file's size is checked before its first byte is read, and reading stops one byte
// past the bound whatever the size said) and kMaxBaselineEntries findings, so the fingerprints
// of the largest baseline take 64 MiB.
//
// Thread-safety: plain values and free functions. Tested by tests/scan/baseline_test.cc;
// parse_baseline is fuzzed by tests/scan/fuzz/baseline_fuzzer.cc.
#ifndef TOLMARK_SCAN_BASELINE_H_
#define TOLMARK_SCAN_BASELINE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "scan/fingerprint.h"

namespace tolmark::scan {

inline constexpr int kBaselineVersion = 1;
inline constexpr std::size_t kFingerprintBytes = kFingerprintHexDigits / 2;
// A baseline larger than either bound is refused. A written entry takes 120 to 200 bytes, so
// the byte bound allows about three million findings.
inline constexpr std::uint64_t kMaxBaselineBytes = 512ull * 1024 * 1024;
inline constexpr std::uint64_t kMaxBaselineEntries = 4'000'000;

struct BaselineBounds {
  std::uint64_t bytes = kMaxBaselineBytes;
  std::uint64_t entries = kMaxBaselineEntries;
};

enum class BaselineError {
  kMissing,       // no such file
  kUnreadable,    // cannot be opened or read, or not a regular file
  kTooLarge,      // over kMaxBaselineBytes or kMaxBaselineEntries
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
};

// The fingerprints of a baseline as --baseline uses them: the 16 bytes each stands for, in a
// sorted vector without duplicates.
class BaselineFingerprints {
 public:
  using Key = std::array<std::uint8_t, kFingerprintBytes>;

  BaselineFingerprints() = default;
  explicit BaselineFingerprints(std::vector<Key> keys);
  explicit BaselineFingerprints(const Baseline& baseline);

  // `fingerprint`: 32 lower-case hex digits; anything else is in no baseline.
  bool contains(std::string_view fingerprint) const;
  std::size_t size() const { return keys_.size(); }

  // The key of 32 lower-case hex digits, or false when `fingerprint` is not such.
  static bool key_of(std::string_view fingerprint, Key& key);

 private:
  std::vector<Key> keys_;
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

// Checks shape, version and the entry bound, not the key. `name` (the file's path) starts
// every message.
base::Result<Baseline, BaselineError> parse_baseline(std::string_view text, std::string_view name,
                                                     const BaselineBounds& bounds = {});

// Reads `path` as parse_baseline does, streaming, keeping only the fingerprints; refuses a
// baseline whose key check value is not `expected_key_check`.
base::Result<BaselineFingerprints, BaselineError> read_baseline(const std::string& path,
                                                                std::string_view expected_key_check,
                                                                const BaselineBounds& bounds = {});

// Replaces `path` atomically with the rendered baseline.
base::Result<void, BaselineError> write_baseline(const std::string& path, const Baseline& baseline);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_BASELINE_H_
