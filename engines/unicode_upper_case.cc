#include "engines/unicode_upper_case.h"

#include <unicode/casemap.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cstdint>

namespace tolmark::engines {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Used only if ICU itself fails (it reports errors only for exhausted memory or a broken data
// file): letters a-z still become A-Z so hexadecimal pins keep comparing without case.
void append_ascii_upper(std::string_view piece, std::string& out) {
  for (char c : piece) out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
}

void append_upper(std::string_view piece, std::string& out) {
  const std::size_t start = out.size();
  // On overflow ICU reports the exact length it needs, so one retry with that size suffices. A
  // piece grows to at most three times its size, far below int32_t's range.
  out.resize(start + piece.size() + 16);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = icu::CaseMap::utf8ToUpper(
        "", 0, piece.data(), static_cast<int32_t>(piece.size()), out.data() + start,
        static_cast<int32_t>(out.size() - start), nullptr, status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.resize(start + static_cast<std::size_t>(length));
      continue;
    }
    if (U_FAILURE(status)) break;
    out.resize(start + static_cast<std::size_t>(length));
    return;
  }
  out.resize(start);
  append_ascii_upper(piece, out);
}

}  // namespace

std::string to_unicode_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    std::size_t piece = std::min(text.size(), kUnicodeUpperPieceBytes);
    for (int back = 0; back < 3 && piece < text.size() && is_continuation(text[piece]); ++back) {
      --piece;
    }
    append_upper(text.substr(0, piece), out);
    text.remove_prefix(piece);
  }
  return out;
}

}  // namespace tolmark::engines
