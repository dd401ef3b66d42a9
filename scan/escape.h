// The escapes of the output formats, in one place so that one fuzz harness covers them all.
// Every function appends to `out` and accepts any bytes, invalid UTF-8 included:
//   - JSON strings: quotes, backslash and control characters escaped, every byte that is not
//     part of a well-formed UTF-8 sequence written as U+FFFD (a JSON text must be Unicode);
//   - terminal text: control characters (C0, DEL, C1) and invalid bytes written as \xNN, so a
//     file name or a matched text can never move the cursor or change colours;
//   - CSV fields: RFC 4180 quoting, and a field that a spreadsheet would run as a formula
//     (starting with =, +, -, @, a tab or a carriage return) is prefixed with a single quote;
//     other control characters and invalid bytes are written as on a terminal (\xNN);
//   - URI references: every byte outside the unreserved characters and "/" percent-encoded.
//
// Thread-safety: pure functions. Tested by tests/scan/escape_test.cc and fuzzed by
// tests/scan/fuzz/output_fuzzer.cc.
#ifndef TOLMARK_SCAN_ESCAPE_H_
#define TOLMARK_SCAN_ESCAPE_H_

#include <string>
#include <string_view>

namespace tolmark::scan {

// Appends `text` as a JSON string, quotes included.
void append_json_string(std::string& out, std::string_view text);
// Appends `text` with control characters and invalid bytes shown as \xNN.
void append_terminal_text(std::string& out, std::string_view text);
// Appends `text` as one CSV field.
void append_csv_field(std::string& out, std::string_view text);
// Appends `path` as a URI reference.
void append_uri_path(std::string& out, std::string_view path);

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_ESCAPE_H_
