// UTF-8 and UTF-16, converted the way the Windows layers need it (the console, the file layer,
// the swap layer, the WinHTTP client and its host check): every wide-character interface of
// Windows takes and gives UTF-16. A std::wstring holds one UTF-16 code unit per element, which is
// what wchar_t is on Windows; elsewhere (where these functions are tested) wchar_t is wider and
// holds the same values.
//
// Each caller decides what text that does not convert should do:
// - names and addresses must never change silently, so the strict forms give nothing;
// - text shown to a person gets U+FFFD for each ill-formed piece (the replacing forms);
// - the command line keeps a lone surrogate as the three-byte form of its value, which is not
//   well-formed UTF-8, so the command line reports it as invalid as it does invalid bytes.
//
// Thread-safety: pure functions. Tested by tests/base/utf16_test.cc.
#ifndef TOLMARK_BASE_UTF16_H_
#define TOLMARK_BASE_UTF16_H_

#include <optional>
#include <string>
#include <string_view>

namespace tolmark::base {

// UTF-8 to UTF-16; nullopt when `text` is not well-formed UTF-8 (base/utf8.h).
std::optional<std::wstring> utf16_from_utf8(std::string_view text);

// UTF-8 to UTF-16, each ill-formed piece (its maximal subpart, Unicode's recommended practice)
// replaced with U+FFFD.
std::wstring utf16_from_utf8_replacing(std::string_view text);

// UTF-16 to UTF-8; nullopt when `text` holds a lone surrogate.
std::optional<std::string> utf8_from_utf16(std::wstring_view text);

// UTF-16 to UTF-8, each lone surrogate replaced with U+FFFD.
std::string utf8_from_utf16_replacing(std::wstring_view text);

// UTF-16 to UTF-8, each lone surrogate written in the three-byte form of its value.
std::string utf8_from_utf16_keeping_lone_surrogates(std::wstring_view text);

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_UTF16_H_
