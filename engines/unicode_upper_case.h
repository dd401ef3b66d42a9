// Full Unicode upper-case mapping of UTF-8 text, as the pinning auditor needs it: each character
// maps to its upper-case form, which may be several characters (ß becomes SS). The mapping is the
// root locale's (ICU, locale ""), so no Turkish or Lithuanian special cases apply and the result
// does not depend on the machine's language settings. Hexadecimal digits a-f become A-F and all
// other ASCII digits stay as they are. Ill-formed UTF-8 bytes are passed through unchanged, as
// ICU does.
//
// The mapping comes from a table that the build generates from ICU
// (engines/unicode/make_upper_case_table.cc); the program itself does not load ICU. Pure;
// thread-safe. Tested by tests/engines/unicode_upper_case_test.cc and, code point by code point
// against ICU, by tests/engines/unicode_upper_case_table_test.cc.
#ifndef TOLMARK_ENGINES_UNICODE_UPPER_CASE_H_
#define TOLMARK_ENGINES_UNICODE_UPPER_CASE_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tolmark::engines {

// The size of the pieces in which long text used to be handed to ICU. The table-driven mapping
// maps text of any length in one pass (the root mapping looks at no context); the constant stays
// for callers and tests that size long inputs by it.
inline constexpr std::size_t kUnicodeUpperPieceBytes = std::size_t{1} << 20;

std::string to_unicode_upper(std::string_view text);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_UNICODE_UPPER_CASE_H_
