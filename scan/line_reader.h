// The reader: turns a byte source (a file, a pipe, standard input) into runs of whole lines
// for the line scanner, in a buffer of fixed size, so that no input is ever held whole.
//
// Each read() asks for at most `read_size` bytes. Whenever the buffer holds at least one line
// feed, everything up to the last line feed is handed out as one run of whole lines and the
// unfinished rest moves to the front. Lines are therefore cut exactly as the engines cut a
// whole text, wherever the reads happen to end; the last line may lack its line feed.
//
// A line of `max_line` bytes or more (line feed not counted) does not fit: it is handed out
// in pieces of at most `max_line` bytes, each marked with where it lies in its line. Which
// lines are cut, and where, depends only on the input, never on how the reads fall (limits
// under 8 KiB, used by tests, apply only after the first 8 KiB of an input that is sniffed). A
// piece never ends inside a UTF-8 character nor on a carriage return that a line feed may follow.
// Matches are found within a piece, so a match that straddles two pieces is missed and the ends of
// a piece count as text ends for \b: the price of a memory bound that holds for any input.
//
// Memory: one buffer of max(max_line, 8 KiB) bytes per reader, reused from input to input, and
// a second one while runs are kept (set_runs_kept).
// Thread-safety: a LineReader is used by one thread at a time.
// Tested by tests/scan/line_reader_test.cc; fuzzed by tests/scan/fuzz/line_reader_fuzzer.cc.
#ifndef TOLMARK_SCAN_LINE_READER_H_
#define TOLMARK_SCAN_LINE_READER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engines/line_scanner.h"

namespace tolmark::scan {

// Binary files are recognised as grep does: a NUL byte among the first 8 KiB.
inline constexpr std::size_t kBinarySniffBytes = 8192;

struct LineRun {
  std::string_view text;  // whole lines, or one piece of an overlong line
  engines::TextPosition start;
  std::optional<engines::LinePiece> piece;  // set when `text` is a piece (no line feed in it)
};

struct ReadResult {
  enum class Status { kDone, kBinary, kError };
  Status status = Status::kDone;
  int error = 0;            // kError: the errno of the failed read
  std::uint64_t bytes = 0;  // bytes read
};

class LineReader {
 public:
  // Reads up to `size` bytes into `into`: the count, 0 at the end, or -1 with errno set.
  using Source = std::function<long long(char* into, std::size_t size)>;
  using RunVisitor = std::function<void(const LineRun&)>;

  LineReader(std::size_t read_size, std::size_t max_line);

  // Reads `source` to its end, handing each run to `visit`. With `sniff_binary` nothing is
  // handed out before the first 8 KiB (or the whole, shorter input) are in, and a NUL byte
  // among them ends the read as kBinary. A failed read ends it as kError after the runs
  // already handed out.
  ReadResult read(const Source& source, bool sniff_binary, const RunVisitor& visit);

  // Reads descriptor `fd`, retrying interrupted reads; text marked as UTF-16 or UTF-32 is read
  // decoded to UTF-8 (text_encoding.h), and `bytes` counts the file's own bytes.
  ReadResult read_fd(int fd, bool sniff_binary, const RunVisitor& visit);
  // As read_fd, from `raw` (the file's own bytes) instead of a descriptor.
  ReadResult read_raw(const Source& raw, bool sniff_binary, const RunVisitor& visit);

  // Makes the reads from here on ask for `read_size` bytes (at least 1); it may be called
  // between inputs or from a visitor during a read. Runs grow or shrink, but the lines and the
  // pieces of overlong lines handed out stay the same.
  void set_read_size(std::size_t read_size) { read_size_ = std::max<std::size_t>(read_size, 1); }

  // While `keep` holds, the text of a run of whole lines stays in place until the next run is
  // handed out: the unfinished rest moves to the front of a second buffer, not of this one, and
  // the reads go on there. So a visitor may leave work on a run's text (threads scanning it) to
  // be finished when the next run comes. Between inputs.
  void set_runs_kept(bool keep) { keep_runs_ = keep; }

  // For the visitor of a run of whole lines: the run's line feeds, as its scan counted them
  // (LineScanner::scan returns them), so that the reader, which numbers the next run's lines
  // from them, does not count them a second time. Called during the visit; a run whose visitor
  // does not tell is counted by the reader. The count must be the run's own.
  void tell_line_feeds(std::uint64_t count) { told_line_feeds_ = count; }

 private:
  std::size_t read_size_;
  std::size_t max_line_;
  std::size_t capacity_;
  // Not zero-filled: pages are touched only as far as inputs reach into the buffer.
  std::unique_ptr<char[]> buffer_;
  std::unique_ptr<char[]> second_buffer_;  // made when runs are first kept
  bool keep_runs_ = false;
  std::optional<std::uint64_t> told_line_feeds_;  // by the visitor of the current run
};

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_LINE_READER_H_
