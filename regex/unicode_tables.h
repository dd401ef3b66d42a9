// Unicode data of the pattern engine, generated at build time (regex/unicode/
// make_unicode_tables.cc writes the definitions into the build tree; nothing here is typed by
// hand). Private to regex/.
//
// Every range table is sorted by code point, its ranges disjoint and not adjacent. The orbit
// table lists each code point that shares its simple case fold with at least one other code
// point, sorted by code point, with the next member of its orbit (cyclically, so following
// `next` from any member visits the whole orbit and returns).
#ifndef TOLMARK_REGEX_UNICODE_TABLES_H_
#define TOLMARK_REGEX_UNICODE_TABLES_H_

#include <cstddef>

namespace tolmark::regex::unicode {

struct CodePointRange {
  char32_t lo;  // first code point of the range
  char32_t hi;  // last code point of the range, inclusive
};

struct CaseOrbitEntry {
  char32_t code_point;  // a member of an orbit of two or more
  char32_t next;        // the next member of the same orbit, cyclically
};

extern const char kUnicodeVersion[];  // e.g. "15.0"

// Word characters: Alphabetic, Mn, Mc, Me, Nd, Pc and Join_Control.
extern const CodePointRange kWordRanges[];
extern const std::size_t kWordRangesSize;
// The White_Space property.
extern const CodePointRange kWhiteSpaceRanges[];
extern const std::size_t kWhiteSpaceRangesSize;
// General category Nd.
extern const CodePointRange kDecimalDigitRanges[];
extern const std::size_t kDecimalDigitRangesSize;
// Simple case-folding orbits.
extern const CaseOrbitEntry kCaseOrbit[];
extern const std::size_t kCaseOrbitSize;

}  // namespace tolmark::regex::unicode

#endif  // TOLMARK_REGEX_UNICODE_TABLES_H_
