// Puts the output of inputs scanned in parallel into walk order, with bounded memory.
//
// Inputs are numbered in walk order. The lowest-numbered input not yet finished is the head:
// its events go straight to the printer. Every other input keeps its events until it becomes
// the head; once the events kept for all of them take more than `budget` bytes, every worker
// but the head's waits (a worker that raced through many small inputs behind a large head
// would otherwise keep the findings of all of them). The head never waits, and inputs are
// handed to workers in number order, so the head is always being worked on and the wait
// always ends. Memory: at most about `budget` bytes plus one batch per worker.
//
// Workers hand their events over in batches (one lock for many findings), and a finding comes
// already formatted when its printer allows it (Printer::format_finding): under the lock a
// finding costs a copy of its bytes, not their making.
//
// The run's counts (findings, inputs, errors) are taken here, in output order, so that the
// summary is the same whatever the number of threads.
//
// Thread-safety: every member may be called from several threads at once; the printer and
// the diagnostics are called under one lock, one event at a time.
#ifndef TOLMARK_SCAN_ORDERED_OUTPUT_H_
#define TOLMARK_SCAN_ORDERED_OUTPUT_H_

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engines/line_scanner.h"
#include "scan/diagnostics.h"
#include "scan/printer.h"

namespace tolmark::scan {

struct OutputCounts {
  std::uint64_t findings = 0;
  std::uint64_t inputs_with_findings = 0;
  std::uint64_t inputs_scanned = 0;
  std::uint64_t bytes_scanned = 0;
  std::uint64_t binary_files = 0;
  std::uint64_t unreadable = 0;  // inputs that could not be read completely
};

struct OutputEvent {
  enum class Kind { kBeginInput, kFinding, kEndInput, kError, kNote, kFlush };
  Kind kind = Kind::kFlush;
  // kFinding that its printer formats in output order (CSV); null once formatted. Held apart
  // so that the events kept for an input are small.
  std::unique_ptr<engines::ScanFinding> finding;
  std::string text;            // kError, kNote: what follows the path; kFinding: its bytes
  bool formatted = false;      // kFinding: `text` holds what format_finding made
  std::uint64_t findings = 1;  // kFinding, formatted: how many findings `text` holds
  bool scanned = false;        // kEndInput: the input was read (not binary)
  bool binary = false;         // kEndInput
  std::uint64_t bytes = 0;     // kEndInput: bytes read
  // When set, what the event is about instead of the input: a member of an archive
  // ("outer.tar.gz!inner.zip!people.csv"), which has its own begin and end.
  std::string path;
};

class OrderedOutput {
 public:
  OrderedOutput(Printer& printer, Diagnostics& diagnostics, std::size_t budget);

  // Input `id` (numbered from 0 in walk order, each once) is called `path`.
  void open(std::uint64_t id, std::string path);
  void deliver(std::uint64_t id, OutputEvent&& event);
  // Delivers every event of `events` in order, and empties it.
  void deliver(std::uint64_t id, std::vector<OutputEvent>& events);
  // Input `id` has no more events.
  void close(std::uint64_t id);
  // open, deliver and close in one: input `id`, called `path`, has just the events of `events`
  // (emptied). A small input costs one lock, not three.
  void complete(std::uint64_t id, const std::string& path, std::vector<OutputEvent>& events);

  OutputCounts counts();
  // Bytes of the events kept for inputs that are not the head.
  std::size_t kept_bytes();

 private:
  struct Pending {
    std::string path;
    std::vector<OutputEvent> events;
    std::size_t bytes = 0;
    bool closed = false;
    bool found = false;
  };
  // Prints `event` of `input`, whose path is `input_path`.
  void emit(Pending& input, std::string_view input_path, OutputEvent& event);  // mutex_ held
  void keep(Pending& input, std::vector<OutputEvent>& events);                 // mutex_ held
  void advance();                                                              // mutex_ held

  Printer& printer_;
  Diagnostics& diagnostics_;
  std::size_t budget_;
  std::mutex mutex_;
  std::condition_variable head_moved_;
  std::uint64_t head_ = 0;
  std::map<std::uint64_t, Pending> inputs_;
  std::size_t kept_bytes_ = 0;  // the sum of inputs_[i].bytes
  OutputCounts counts_;
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_ORDERED_OUTPUT_H_
