// Quoting of texts inside the debug rendering of verdicts (`KerberosAnomaly`, `PinningStatus`):
// the text in double quotes, with a backslash before `"` and `\`, and line feed, carriage
// return, tab and NUL written as `\n`, `\r`, `\t` and `\0`. Every other byte, non-ASCII and
// other control characters included, is copied unchanged. Pure; thread-safe.
// Tested by tests/engines/debug_quote_test.cc.
#ifndef TOLMARK_ENGINES_DEBUG_QUOTE_H_
#define TOLMARK_ENGINES_DEBUG_QUOTE_H_

#include <string>
#include <string_view>

namespace tolmark::engines {

// Appends `text`, quoted and escaped as above, to `out`.
void append_debug_quoted(std::string_view text, std::string& out);

std::string debug_quoted(std::string_view text);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_DEBUG_QUOTE_H_
