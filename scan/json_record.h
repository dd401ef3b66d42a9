// The reader of one --pipe record: a JSON object {"id": ..., "text": "..."} on one line.
//
// What can be scanned is scanned. Inside strings, each ill-formed piece of UTF-8 and each
// unpaired surrogate escape ("\ud800") is replaced by U+FFFD before parsing, and the record's
// answer says how many of the text's characters were replaced; the id still comes back as
// written (see JsonRecord::id), so two ids never collide.
//
// The record is read as a stream of events, never built as a tree: memory is the line, its
// repaired copy and the text. It may nest at most kMaxRecordDepth arrays and objects deep;
// a deeper record gets an error.
//
// Thread-safety: pure functions. Tested by tests/scan/pipe_mode_test.cc; fuzzed by
// tests/scan/fuzz/pipe_fuzzer.cc.
#ifndef TOLMARK_SCAN_JSON_RECORD_H_
#define TOLMARK_SCAN_JSON_RECORD_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace tolmark::scan {

inline constexpr std::size_t kMaxRecordDepth = 512;

// The id and text of a JSON record, or why there are none (with the id when it was readable).
struct JsonRecord {
  // The id as compact JSON: a number as written ("1e2", "1.10" and integers past 64 bits are
  // not rewritten), a string re-escaped; a string that held a lone surrogate escape or
  // ill-formed UTF-8 as written, each ill-formed byte as the escape \udcNN (the byte 0xNN, as
  // Python's "surrogateescape" writes it).
  std::string id = "null";
  std::string text;               // with U+FFFD for what could not be read
  std::size_t text_replaced = 0;  // characters of the text replaced by U+FFFD
  std::optional<std::string> error;
};

JsonRecord read_json_record(std::string_view line);

// `json` with every unpaired surrogate escape inside its strings written \ufffd and every
// ill-formed piece of UTF-8 inside them replaced by U+FFFD: a text that a strict JSON parser
// accepts whenever it is otherwise well-formed.
std::string repaired_json(std::string_view json);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_JSON_RECORD_H_
