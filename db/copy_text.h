// PostgreSQL's COPY text format, as `COPY (...) TO STDOUT` sends it: one row per line, fields
// separated by tabs, `\N` for NULL, and backslash escapes for the bytes that would break the
// layout (\t \n \r \\ \b \f \v, octal \ooo, hex \xhh; any other escaped character stands for
// itself).
//
// Pure function; safe from any thread. Tested by tests/db/copy_text_test.cc and fuzzed by
// tests/db/fuzz/copy_text_fuzzer.cc.
#ifndef TOLMARK_DB_COPY_TEXT_H_
#define TOLMARK_DB_COPY_TEXT_H_

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmark::db {

// Decodes one row (its final line feed optional) into `fields` (reusing their storage) and sets
// `nulls[i]` for a NULL field. False when the row does not have exactly `width` fields.
bool decode_copy_row(std::string_view line, std::size_t width, std::vector<std::string>& fields,
                     std::vector<bool>& nulls);

}  // namespace tolmark::db

#endif  // TOLMARK_DB_COPY_TEXT_H_
