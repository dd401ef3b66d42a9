// --pipe and --pipe-plain: tolmark-scan as a filter inside a data pipeline (Spark's RDD.pipe,
// Hadoop Streaming, a shell pipe). Standard input is a stream of records, one per line; for
// every input line exactly one line is written, in input order:
//   {"id":<id>,"findings":[{"line":1,"column":7,"offset":6,"rule_set":"pii","rule":"...",
//                           "sample":"...","confidence":"pattern"},...]}
// The finding members are those of --format json without "path" ("fingerprint" last when a
// fingerprint key is set); line, column and offset count within the record's text (a text may
// hold line feeds). The findings listed are those a scan reports: rejected identifiers only with
// --show-rejected, only validated ones with --min-confidence validated. Suppressions apply as in
// a scan: an inline allow marker in a record's text, a --baseline, and --write-baseline, which
// records the findings of all records (path "-").
//
// Records: with --pipe a JSON object {"id": ..., "text": "..."} (the id any JSON value, echoed
// back as it came; other members ignored; read by json_record.h); with --pipe-plain the line
// itself, its id the line number (1 for the first). A carriage return before the line feed is
// not part of a record. A text whose strings held ill-formed UTF-8 or lone surrogate escapes is
// scanned with U+FFFD in their place, and its answer ends with "replaced":<how many>. A line
// that is not such a record (not JSON, not an object, no id, a text that is not a string,
// nested deeper than kMaxRecordDepth, a line longer than the record limit) gets
// {"id":<id or null>,"error":"..."} and the stream goes on: one bad record never stops a
// partition.
//
// Output is flushed whenever input is about to be waited for, so every record read so far has
// its answer out before the filter blocks; a consumer that writes one record and waits for its
// answer never deadlocks, and a full pipe is written in large pieces.
//
// Memory: one read buffer plus at most one record of up to max_record bytes; a longer line is
// skipped, never held. Thread-safety: one run per thread; the scanner is shared read-only.
// Tested by tests/python/test_pipe.py (several processes over partitions) and
// tests/scan/pipe_mode_test.cc; the record reader is fuzzed by tests/scan/fuzz/pipe_fuzzer.cc.
#ifndef TOLMARK_SCAN_PIPE_MODE_H_
#define TOLMARK_SCAN_PIPE_MODE_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/line_scanner.h"
#include "scan/options.h"
#include "scan/suppressor.h"

namespace tolmark::scan {

// The long name of an option given on the command line (`given`) that has no meaning in the
// pipe mode, "" for a PATH, or nullopt when the options go together.
std::optional<std::string> pipe_conflict(const ScanOptions& options,
                                         const std::vector<std::string>& given);

// Appends the answer to one record (the input line without its line feed), line feed included.
// `number` is the line's 1-based position in the input. `suppressor` may be null (no
// fingerprints, nothing suppressed). The answer lists the findings `reported` reports
// (--show-rejected, --min-confidence), as a scan of a file would.
void append_pipe_answer(std::string& out, std::string_view record, std::uint64_t number,
                        PipeMode input, const engines::LineScanner& scanner,
                        Suppressor* suppressor = nullptr, const ScanOptions& reported = {});

// The answer to a line of more than `max_record` bytes, which is never read whole.
void append_pipe_overlong(std::string& out, std::uint64_t number, PipeMode input,
                          std::size_t max_record);

struct PipeResult {
  std::uint64_t records = 0;  // lines answered
  int read_errno = 0;         // set when reading standard input failed (the run stops)
};

// Answers every line read from `in_fd` until end of input. `write` takes whole answers.
PipeResult run_pipe(int in_fd, PipeMode input, std::size_t max_record,
                    const engines::LineScanner& scanner, Suppressor* suppressor,
                    const std::function<void(std::string_view)>& write,
                    const ScanOptions& reported = {});

// The pipe mode of tolmark-scan on standard input, records up to options.max_line bytes.
// Returns the exit status: 0 once every line is answered (findings are the answers, not a
// failure, which Spark and Hadoop would take a non-zero status for), 3 when standard input
// could not be read (the reason on standard error).
int run_pipe_mode(const ScanOptions& options, const engines::LineScanner& scanner,
                  Suppressor& suppressor, const std::function<void(std::string_view)>& write);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_PIPE_MODE_H_
