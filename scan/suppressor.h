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
    // The run given to see_run, while its findings are admitted: its markers are read line by
    // line, only where a finding needs them.
    bool run_open_ = false;
    std::string_view run_;
    std::uint64_t run_line_ = 0;    // number of the run's first line
    std::uint64_t run_offset_ = 0;  // of the run's first byte in the input
    std::uint64_t read_to_ = 0;     // the run's lines up to this one have had their markers read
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

  // In place of see_text, for a run of whole lines (the first numbered `first_line`, starting at
  // byte `first_offset` of the input) whose markers are read only where findings need them:
  // see_finding() before each finding of the run is admitted, end_run() once the run is
  // scanned. The text must stay until end_run(). Findings come in line order, as the line
  // scanner reports them. A finding meets exactly the allows that see_text would give it: those
  // of its own line and of the line before, which are all an allow can come from; a run with
  // few findings costs a few lines' search instead of a pass over all of it.
  void see_run(Input& input, std::string_view text, std::uint64_t first_line,
               std::uint64_t first_offset) const;
  // Reads the markers of line `line` (holding byte `offset` of the input) of the open run and of
  // the line before, unless they were read already; nothing without an open run.
  void see_finding(Input& input, std::uint64_t line, std::uint64_t offset) const;
  // Closes the run of see_run, whose scan counted `line_feeds`: the allow-next-line markers of
  // its last line are read for the first line of the next run.
  void end_run(Input& input, std::uint64_t line_feeds) const;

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

  // Reads the markers of the open run's line text[begin, end), number `line`.
  static void read_line(Input& input, std::size_t begin, std::size_t end, std::uint64_t line,
                        bool next_line_only);

  Settings settings_;
  std::atomic<std::uint64_t> inline_allowed_{0};
  std::atomic<std::uint64_t> baselined_{0};
  mutable std::mutex recorded_mutex_;
  std::unordered_map<std::string, Recorded> recorded_;  // guarded by recorded_mutex_
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_SUPPRESSOR_H_
