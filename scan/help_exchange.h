// The help exchange of a scan with several threads: where a thread whose walk is over waits,
// instead of ending, to scan parts of the runs that other workers are still scanning, so that
// one large file is not left to one thread.
//
// A worker that scans a run of whole lines while some thread waits here cuts the run at line
// feeds into parts (part_ends). It takes parts from the front and scans them itself, handing
// their findings to its visitor as they come; waiting threads take parts from the back and keep
// their findings, with lines counted from the part's start. Every part starts at a line start
// and ends after a line feed (the last at the run's end), and the line scanner takes each line
// on its own, so handing on the kept findings part by part, in order, with their line numbers
// made whole, gives the visitor exactly the findings, in exactly the order, of one
// LineScanner::scan of the run: whatever keeps state from line to line or from finding to
// finding (inline allows, the chance-rate hold, the formatting) stays with the worker and sees
// the same sequence as with one thread.
//
// The worker's own work between two runs (reading the next one) is no scanning that a helper
// could share. So the worker stops taking parts while a few are still left (HelpedRuns'
// reserve) and returns: the helpers scan them while the worker reads on, and their findings are
// handed on when the worker comes back (finish()), before anything of the next run. The reserve
// follows what the helpers manage: it shrinks when the worker finds parts left that no one
// began, and grows when it finds the helpers done. A run whose text stays in place until
// finish() (the reader keeps it: LineReader::set_runs_kept) is scanned where it lies; otherwise
// the worker copies the parts no one took aside before it returns, and a helper copies a part
// it takes before scanning it, so the worker may return while helpers still scan.
//
// A worker never waits for a part that no thread has begun: what is left it takes itself.
// Otherwise it waits only for copies under way when it returns, and for the parts other
// threads are scanning when it comes back.
//
// Waits here are short (a part's copy or scan, the worker's reading between two runs), while a
// thread that sleeps may take tens of microseconds to run again once woken, more on a virtual
// machine: so a thread first watches for a while (kSpinMicroseconds) and only then sleeps.
//
// Thread-safety: HelpExchange may be used from every thread of the run; a HelpedRuns belongs to
// one worker. Tested by tests/scan/help_exchange_test.cc and, as a black box, by
// tests/scan/helped_scan_cli_test.cc.
#ifndef TOLMARK_SCAN_HELP_EXCHANGE_H_
#define TOLMARK_SCAN_HELP_EXCHANGE_H_

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engines/line_scanner.h"

namespace tolmark::scan {

// Where `text` is cut into at most `parts` parts of about equal size: the end of each part, in
// order. Every part but the last ends just after a line feed; the last ends at the text's end.
// A text with no line feed in a useful place (one long line) stays whole; no part is empty
// (unless the text is).
std::vector<std::size_t> part_ends(std::string_view text, std::size_t parts);

class HelpedRuns;

// How long a thread of the exchange watches for what it waits for before it sleeps.
inline constexpr int kSpinMicroseconds = 500;

class HelpExchange {
 public:
  // `workers`: the threads of the run, each of which calls help_until_done() once its walk is
  // over.
  HelpExchange(const engines::LineScanner& scanner, std::size_t workers);

  // Whether some thread waits here for parts to scan; a worker splits a run only then.
  bool help_available() const { return waiting_.load(std::memory_order_relaxed) > 0; }

  // Whether an open request has a part that no thread has taken (what tests wait for).
  bool parts_waiting();

  // For a worker whose walk is over: scans parts of the other workers' runs until every worker
  // of the run has called this, then returns.
  void help_until_done();

 private:
  friend class HelpedRuns;
  struct Part {
    std::string_view text;
    std::uint64_t offset = 0;  // of the part's first byte in the input
    // Kept by a helper: line numbers counted from 0 at the part's first line.
    std::vector<engines::ScanFinding> findings;
    // Counted by whoever copied it (a helper, or the worker for the parts no one took).
    std::uint64_t line_feeds = 0;
    bool copied = false;  // `text` stays until the run is finished (a copy, or a kept run)
  };
  struct Request {
    std::vector<Part> parts;
    std::size_t front = 0;  // parts [0, front) are the worker's
    std::size_t back = 0;   // parts [back, size) are the helpers'
    // Changed under the exchange's lock; read without it while a worker spins.
    std::atomic<std::size_t> scanning{0};  // parts helpers are scanning now
    std::atomic<std::size_t> copying{0};   // parts helpers are copying out of the caller's text
    std::condition_variable progress;      // a helper copied or finished a part
  };

  // The first open request that still has a part to take, or null. Holds mutex_.
  Request* next_open() const;
  // Takes `request` off the list of open requests (a no-op when it is not on it). Holds mutex_.
  void close(Request* request);

  const engines::LineScanner& scanner_;
  std::mutex mutex_;
  std::condition_variable work_;  // a request was opened, or the last walk ended
  std::vector<Request*> open_;    // guarded by mutex_: requests with parts left to take
  std::size_t walking_;           // guarded by mutex_: workers that have not called help_until_done
  std::size_t sleeping_ = 0;      // guarded by mutex_: helpers asleep on work_
  std::atomic<std::size_t> waiting_{0};  // threads in help_until_done
  // Bumped (under mutex_) at each request opened and when the last walk ends: what a helper
  // watches before it sleeps.
  std::atomic<std::uint64_t> opened_{0};
};

// The runs of one worker, scanned with the help of the exchange's waiting threads.
class HelpedRuns {
 public:
  // Parts a run is cut into when helped: enough that the worker and its helpers end close
  // together, few enough that the hand-over of each costs little against its scan.
  static constexpr std::size_t kPartsPerRun = 32;
  // No part is made smaller: below this, handing it over costs more than scanning it.
  static constexpr std::size_t kMinPartBytes = 64;

  explicit HelpedRuns(HelpExchange& exchange);
  // Waits for the helpers still scanning a part of the last run (its findings are dropped).
  ~HelpedRuns();
  HelpedRuns(const HelpedRuns&) = delete;
  HelpedRuns& operator=(const HelpedRuns&) = delete;

  // Scans `text` (whole lines, the first at `start`) as LineScanner::scan does, handing the
  // findings to `visit` on the calling thread, in the same order, and returns the line feeds of
  // `text`. The findings of the run's last parts may wait until finish(), which must come before
  // the findings of anything that follows the run. With `text_stays`, `text` must stay as it is
  // until finish() returns; without, it may change as soon as this returns.
  std::uint64_t scan(std::string_view text, engines::TextPosition start,
                     const engines::LineScanner::Visitor& visit, bool text_stays = false);

  // Hands on the findings of the last run that still wait, in order (scanning what no helper
  // took).
  void finish(const engines::LineScanner::Visitor& visit);

 private:
  // Scans the request's parts from the front, handing their findings to `visit`, until at most
  // `leave` parts are left untaken; `line` is the number of the front part's first line, kept
  // up to date. Holds the exchange's lock, which it lets go while it scans. Whether it scanned
  // any part.
  bool scan_from_front(std::unique_lock<std::mutex>& lock, std::size_t leave, std::uint64_t& line,
                       const engines::LineScanner::Visitor& visit);
  // The parts of the request that no one has taken: copied aside, so that the caller's text may
  // change while helpers scan them, and their line feeds counted. Holds the exchange's lock.
  void copy_untaken();
  // Takes the request off the exchange and waits until no helper scans a part of it.
  void close_and_wait(std::unique_lock<std::mutex>& lock);
  // Waits until `count` (of the request's) falls to 0. Holds the exchange's lock.
  void wait_for(std::unique_lock<std::mutex>& lock, std::atomic<std::size_t>& count);

  HelpExchange& exchange_;
  HelpExchange::Request request_;
  bool pending_ = false;                    // the request's last parts are not handed on yet
  std::uint64_t pending_line_ = 0;          // number of the first line of part `front` when pending
  std::string copies_;                      // the text of the parts left to the helpers
  std::size_t reserve_ = kPartsPerRun / 4;  // parts left to the helpers when scan() returns
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_HELP_EXCHANGE_H_
