// Puts the output of inputs scanned in parallel into walk order, with bounded memory.
//
// Inputs are numbered in walk order. The lowest-numbered input not yet finished is the head:
// its events go straight to the printer. Every other input keeps its events until it becomes
// the head; once the events kept for all of them take more than `budget` bytes, every worker
// but the head's waits (a worker that raced through many small inputs behind a large head
// would otherwise keep the findings of all of them). The head never waits, and inputs are
// handed to workers in number order, so the head is always being worked on and the wait
// always ends. Memory: at most about `budget` bytes plus one parcel per worker; the parcels keep
// their memory to be filled again, at most about as much again.
//
// A worker hands its events over in parcels (Parcel): the events of consecutive inputs, many
// small inputs or a piece of a large one, for one lock between them. A finding comes already
// formatted when its printer allows it (Printer::format_finding): under the lock a finding
// costs a copy of its bytes, not their making. A parcel, once printed, goes back to the worker
// that filled it (Sender), which fills it again: its events keep their memory, and memory is
// freed by the thread that took it, never by another (a free into another thread's arena
// takes that arena's lock).
//
// The run's counts (findings, inputs, errors) are taken here, in output order, so that the
// summary is the same whatever the number of threads.
//
// Thread-safety: a Sender (and its parcel) is used by one thread; any number of senders may
// send at once. The printer and the diagnostics are called under one lock, one event at a time.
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

// The events of consecutive inputs, filled by one worker: from the first input's events (or
// the rest of them, when an earlier parcel held the first ones) to the last input's (or the
// first of them, when a later parcel holds the rest).
//
// The events are copied into one buffer, one small record after another (the thread that
// prints reads a few bytes per input, not a structure per event), except the last one added,
// which stays an OutputEvent until the next comes: findings formatted one after another join
// its text.
class Parcel {
 public:
  bool empty() const { return inputs_.empty(); }
  // Bytes the events take (what counts against the budget while they are kept).
  std::size_t bytes() const;
  std::size_t events() const { return records_ + (staged_ ? 1 : 0); }

  // The events that follow are of input `id`, called `path`: the input after the last one's,
  // or the first of a parcel (which may go on with an input that an earlier parcel began).
  void begin(std::uint64_t id, std::string_view path);
  // The input begun last has no more events.
  void end();
  // Adds an event of the input begun last; its finding, if any, is taken.
  void add(OutputEvent&& event);
  // The event added last, if it is of the input begun last, else null. What it holds may
  // still change (a finding's text grow).
  OutputEvent* last() { return staged_ ? &staged_event_ : nullptr; }

 private:
  friend class OrderedOutput;
  struct Input {
    std::uint64_t id = 0;
    std::size_t path_at = 0;  // in data_
    std::size_t path_size = 0;
    std::size_t first = 0;  // data_[first, end) holds its records
    std::size_t end = 0;
    bool ended = false;
  };
  // Copies the staged event into data_.
  void record();
  void clear();

  std::string data_;  // paths and records; keeps its memory from one filling to the next
  std::vector<Input> inputs_;
  std::vector<std::unique_ptr<engines::ScanFinding>> findings_;  // findings not formatted
  std::size_t findings_bytes_ = 0;
  std::size_t records_ = 0;
  OutputEvent staged_event_;
  bool staged_ = false;
  std::size_t sender_ = 0;  // the index of the sender it goes back to
};

class OrderedOutput {
 public:
  OrderedOutput(Printer& printer, Diagnostics& diagnostics, std::size_t budget);

  // One worker's side: the parcel it fills, handed over by send().
  class Sender {
   public:
    explicit Sender(OrderedOutput& output);
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender();  // sends what is left

    Parcel& parcel() { return *parcel_; }
    // Hands the parcel over: printed now when its first input is the head, else kept (after
    // waiting while the kept events are over the budget). The next parcel is empty.
    void send();

   private:
    OrderedOutput& output_;
    std::size_t index_;
    std::unique_ptr<Parcel> parcel_;
    std::vector<std::unique_ptr<Parcel>> spare_;
  };

  OutputCounts counts();
  // Bytes of the events kept for inputs that are not the head.
  std::size_t kept_bytes();

 private:
  // Takes `parcel`; returns a parcel printed earlier of the same sender, or a new one.
  std::unique_ptr<Parcel> take(std::unique_ptr<Parcel> parcel,
                               std::vector<std::unique_ptr<Parcel>>& spare);
  struct Event;
  // Prints `event` of input `input_path`.
  void emit(std::string_view input_path, const Event& event);  // mutex_ held
  // Prints `parcel`, whose first input is the head, and moves the head past the inputs it
  // ends; the parcel goes back to its sender.
  void print(std::unique_ptr<Parcel> parcel);  // mutex_ held
  void advance();                              // mutex_ held

  Printer& printer_;
  Diagnostics& diagnostics_;
  std::size_t budget_;
  std::mutex mutex_;
  std::condition_variable head_moved_;
  std::uint64_t head_ = 0;
  bool head_found_ = false;  // the head had a finding
  // Parcels kept for inputs behind the head, by their first input; parcels with the same
  // first input (one input in several parcels) in the order they came.
  std::multimap<std::uint64_t, std::unique_ptr<Parcel>> kept_;
  std::size_t kept_bytes_ = 0;  // the sum of their bytes
  // Per sender, by index: its parcels printed since it last sent, for it to fill again.
  std::vector<std::vector<std::unique_ptr<Parcel>>> returned_;
  OutputCounts counts_;
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_ORDERED_OUTPUT_H_
