// The chance-rate rule of one input (a file, or a member of an archive): when its values of an
// identifier shape with a check digit (Aadhaar, Virtual ID, card, PAN, GSTIN) are many and pass
// their check only about as often as random digits would, they are numbers of another kind
// (order numbers, timestamps, ids) and the few that pass do so by chance: those findings are
// reported as rejected, reason "chance rate" (engines::ChanceRateTally, passes_at_chance_rate).
//
// The verdict needs the whole input, while findings are otherwise handed on as they are found.
// So every finding is counted as it is found; an input's findings go straight on until the
// first one of such a kind is to be reported; from there on its findings (of every kind, so that
// they keep their order) wait here until the input ends, are judged, and go on in order.
// An input without such a finding is passed through unchanged, byte for byte and in order.
//
// Memory: at most kMaxHeldFindings findings or kMaxHeldBytes bytes of them wait. When an input
// has more, the verdict is taken on the values counted so far (at least that many findings: a
// run at chance rate shows long before), the waiting findings are judged and handed on, and the
// rest of the input is judged by that verdict as it is found.
//
// Streams (standard input, pipes) show findings as they are read, so nothing waits there and the
// rule does not apply. Suppressions are decided when a finding is found (an inline allow is
// known only while its line is read), before the verdict: a finding that the verdict rejects
// afterwards may already have been counted as suppressed.
//
// Thread-safety: a plain value, used by the one worker that scans the input.
// Tested by tests/scan/identifiers_cli_test.cc and tests/scan/chance_rate_hold_test.cc.
#ifndef TOLMARK_SCAN_CHANCE_RATE_HOLD_H_
#define TOLMARK_SCAN_CHANCE_RATE_HOLD_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

#include "engines/chance_rate_tally.h"
#include "engines/identifier_catalogue.h"
#include "engines/line_scanner.h"

namespace tolmark::scan {

class ChanceRateHold {
 public:
  using Emit = std::function<void(engines::ScanFinding&&)>;

  static constexpr std::size_t kMaxHeldFindings = 4096;
  static constexpr std::size_t kMaxHeldBytes = 1024 * 1024;

  // `hold` false (a stream): every finding goes straight on, unjudged.
  ChanceRateHold(const engines::LineScanner& scanner, bool hold);

  // Counts a finding of the input, whether it is to be reported or not; call it for every
  // finding, before deciding whether to report it.
  void count(const engines::ScanFinding& finding);

  // A finding to report (its confidence may still be lowered to rejected): handed to `emit` now
  // or once the verdict is taken. `emit` should check the confidence it is given again.
  void offer(engines::ScanFinding&& finding, const Emit& emit);

  // The input has ended: takes the verdict and hands on every finding waiting, in order.
  void finish(const Emit& emit);

 private:
  std::optional<engines::IdentifierKind> checked_kind(const engines::ScanFinding& finding) const;
  void decide();
  void judge(engines::ScanFinding& finding) const;
  void release(const Emit& emit);

  std::size_t identifiers_set_;  // index of the identifiers rule set; npos without one
  std::size_t identifier_rules_;
  bool hold_;
  bool decided_ = false;
  engines::ChanceRateTally tally_;
  std::vector<bool> at_chance_rate_;  // by kind, once decided_
  std::vector<engines::ScanFinding> held_;
  std::size_t held_bytes_ = 0;
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_CHANCE_RATE_HOLD_H_
