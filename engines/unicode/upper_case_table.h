// The full Unicode upper-case mapping as data, generated at build time
// (engines/unicode/make_upper_case_table.cc asks ICU about every code point and writes the
// definitions into the build tree; nothing here is typed by hand). Private to engines/.
//
// Code points whose upper case is themselves appear in neither table. A code point whose upper
// case is one other code point lies in exactly one run: first <= c <= last, (c - first) is a
// multiple of stride, and its upper case is c + delta. Runs are sorted by code point and do not
// overlap (a stride-2 run never spans a code point of another run). A code point whose upper
// case is several code points (ß -> SS) has one expansion, sorted by code point, holding the
// upper case already encoded as UTF-8. No surrogate code point appears anywhere.
#ifndef TOLMARK_ENGINES_UNICODE_UPPER_CASE_TABLE_H_
#define TOLMARK_ENGINES_UNICODE_UPPER_CASE_TABLE_H_

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tolmark::engines::unicode {

struct UpperCaseRun {
  char32_t first;        // first code point of the run
  char32_t last;         // last code point of the run, inclusive
  std::uint32_t stride;  // 1 (every code point) or 2 (every other one)
  std::int32_t delta;    // upper case minus code point
};

struct UpperCaseExpansion {
  char32_t code_point;
  std::string_view upper_utf8;  // two or three code points, UTF-8
};

extern const char kUpperCaseUnicodeVersion[];  // e.g. "15.0"

extern const UpperCaseRun kUpperCaseRuns[];
extern const std::size_t kUpperCaseRunsSize;
extern const UpperCaseExpansion kUpperCaseExpansions[];
extern const std::size_t kUpperCaseExpansionsSize;

}  // namespace tolmark::engines::unicode

#endif  // TOLMARK_ENGINES_UNICODE_UPPER_CASE_TABLE_H_
