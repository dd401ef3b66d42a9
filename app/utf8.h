// UTF-8 helpers for the command line: words arrive from the operating system as bytes, and a
// word that is not valid UTF-8 is a usage error, so every word is checked before it is read.
// Once a word is known to be valid it can be split into Unicode scalar values, which is what
// the similarity of names is computed over.
//
// Thread-safety: free functions without state. Tested by tests/app/jaro_test.cc and the
// invalid-UTF-8 rows of tests/app/cli_test.cc.
#ifndef TOLMARK_APP_UTF8_H_
#define TOLMARK_APP_UTF8_H_

#include <cstddef>
#include <string_view>
#include <vector>

namespace tolmark::app {

// True when `bytes` is well-formed UTF-8: shortest forms only, no surrogates, nothing above
// U+10FFFF.
bool is_valid_utf8(std::string_view bytes);

// Length in bytes of the scalar value that starts `valid` (1 for an empty view). `valid` must
// have passed is_valid_utf8.
std::size_t first_scalar_length(std::string_view valid);

// The scalar values of `valid`, which must have passed is_valid_utf8.
std::vector<char32_t> decode_utf8(std::string_view valid);

}  // namespace tolmark::app

#endif  // TOLMARK_APP_UTF8_H_
