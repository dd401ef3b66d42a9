// The suppression filter of a scan: every finding passes through admit(), which gives it its
// fingerprint (when a key is set) and decides whether it is reported:
//   1. a finding on a line allowed by an inline marker (unless --no-inline-allows) is dropped
//      and counted as allowed inline;
//   2. otherwise, with --write-baseline, its fingerprint is recorded for the new baseline;
//   3. a finding whose fingerprint is in the --baseline is dropped and counted as baselined;
//   4. anything else is reported.
// So a baseline written while another is in force still lists every accepted finding, and a
// finding that a marker allows never enters a baseline.
//
// The baseline written records, per fingerprint, the path where it was first seen in walk
// order, whatever order the workers finish in.
//
// Thread-safety: admit() and counts() may be called from any number of workers at once (the
// counters are atomic, the baseline being recorded has its own lock); an Input belongs to the
// one worker that scans it. Tested by tests/scan/suppressor_test.cc.
#ifndef TOLMARK_SCAN_SUPPRESSOR_H_
#define TOLMARK_SCAN_SUPPRESSOR_H_

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "scan/baseline.h"
#include "scan/fingerprint.h"
#include "scan/inline_allow.h"

namespace tolmark::scan {

struct SuppressionCounts {
  std::uint64_t inline_allowed = 0;
  std::uint64_t baselined = 0;
};

// "; suppressed 2 by the baseline, 1 by inline allows", or "" when nothing was suppressed:
// the end of the summary line.
std::string suppression_summary(const SuppressionCounts& counts);

class Suppressor {
 public:
  struct Settings {
    std::optional<Fingerprinter> fingerprinter;  // unset: no fingerprints
    bool inline_allows = true;
    std::optional<BaselineFingerprints> baseline;  // findings to drop
    bool record_baseline = false;        // collect a baseline of this scan (needs the key)
    std::vector<std::string> rule_sets;  // named in the recorded baseline
  };

  // What a worker keeps for the input it scans.
  class Input {
   public:
    Input(std::string path, std::uint64_t walk_order)
        : path_(std::move(path)), walk_order_(walk_order) {}

   private:
    friend class Suppressor;
    std::string path_;
    std::uint64_t walk_order_;
    InlineAllowIndex allows_;
  };

  struct Verdict {
    bool report = true;
    std::string fingerprint;  // empty without a key
  };

  explicit Suppressor(Settings settings);

  bool fingerprints() const { return settings_.fingerprinter.has_value(); }

  // Hands the suppressor a run of the input's text (whole lines, or a piece of an overlong
  // line) before its findings are admitted; `first_line` is the number of its first line.
  void see_text(Input& input, std::string_view text, std::uint64_t first_line) const;

  // Whether findings are checked against inline allows: when not, no text need be searched
  // for markers.
  bool checks_inline_allows() const { return settings_.inline_allows; }

  // In place of see_text, for a text whose markers were searched apart (by find_text_allows,
  // on whichever thread scanned it): the allows of its lines, the first numbered `first_line`.
  void see_allows(Input& input, std::vector<LineAllow>&& allows, std::uint64_t first_line) const;

  Verdict admit(Input& input, std::string_view rule_set, std::string_view rule,
                std::string_view value, std::uint64_t line);

  SuppressionCounts counts() const;

  // The baseline recorded so far (record_baseline), with the key check value of the key.
  Baseline recorded_baseline() const;

 private:
  struct Recorded {
    std::string rule_set;
    std::string rule;
    std::string path;
    std::uint64_t walk_order;
  };

  Settings settings_;
  std::atomic<std::uint64_t> inline_allowed_{0};
  std::atomic<std::uint64_t> baselined_{0};
  mutable std::mutex recorded_mutex_;
  std::unordered_map<std::string, Recorded> recorded_;  // guarded by recorded_mutex_
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_SUPPRESSOR_H_
