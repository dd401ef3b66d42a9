// Table-driven upper-casing. Text is decoded as strict UTF-8 (shortest form, no surrogates,
// nothing above U+10FFFF, the same rules as ICU's U8_NEXT); each well-formed character is
// replaced by its upper case from the generated table, and each byte that does not start a
// well-formed character is copied as it is. Copying such bytes one at a time gives the same
// output as ICU, which copies a whole ill-formed subsequence at once, because no continuation
// byte can start a character.
#include "engines/unicode_upper_case.h"

#include <algorithm>
#include <cstdint>

#include "engines/unicode/upper_case_table.h"

namespace tolmark::engines {
namespace {

using unicode::kUpperCaseExpansions;
using unicode::kUpperCaseExpansionsSize;
using unicode::kUpperCaseRuns;
using unicode::kUpperCaseRunsSize;
using unicode::UpperCaseExpansion;
using unicode::UpperCaseRun;

bool in_range(unsigned char b, unsigned char lo, unsigned char hi) { return b >= lo && b <= hi; }

// Length of the well-formed character at the start of `s` (non-empty), or 0 if its first byte
// does not start one. Ranges per byte position follow the table of well-formed UTF-8 sequences.
std::size_t well_formed_length(std::string_view s, char32_t& code_point) {
  const auto b0 = static_cast<unsigned char>(s[0]);
  std::size_t length;
  unsigned char lo = 0x80;
  unsigned char hi = 0xBF;
  if (b0 < 0x80) {
    code_point = b0;
    return 1;
  } else if (in_range(b0, 0xC2, 0xDF)) {
    length = 2;
    code_point = b0 & 0x1F;
  } else if (in_range(b0, 0xE0, 0xEF)) {
    length = 3;
    code_point = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (in_range(b0, 0xF0, 0xF4)) {
    length = 4;
    code_point = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (s.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (!in_range(b, lo, hi)) return 0;
    lo = 0x80;
    hi = 0xBF;
    code_point = (code_point << 6) | (b & 0x3F);
  }
  return length;
}

void append_utf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Appends the upper case of the non-ASCII character `c`, whose UTF-8 form is `original`.
void append_upper(char32_t c, std::string_view original, std::string& out) {
  const UpperCaseRun* runs_end = kUpperCaseRuns + kUpperCaseRunsSize;
  const UpperCaseRun* run = std::lower_bound(
      kUpperCaseRuns, runs_end, c, [](const UpperCaseRun& r, char32_t cp) { return r.last < cp; });
  if (run != runs_end && run->first <= c && (c - run->first) % run->stride == 0) {
    append_utf8(static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta), out);
    return;
  }
  const UpperCaseExpansion* expansions_end = kUpperCaseExpansions + kUpperCaseExpansionsSize;
  const UpperCaseExpansion* expansion =
      std::lower_bound(kUpperCaseExpansions, expansions_end, c,
                       [](const UpperCaseExpansion& e, char32_t cp) { return e.code_point < cp; });
  if (expansion != expansions_end && expansion->code_point == c) {
    out += expansion->upper_utf8;
    return;
  }
  out += original;
}

}  // namespace

std::string to_unicode_upper(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    char32_t c;
    const std::size_t length = well_formed_length(text, c);
    if (length == 0) {
      out.push_back(text[0]);  // ill-formed: passed through
      text.remove_prefix(1);
    } else if (length == 1) {
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : text[0]);
      text.remove_prefix(1);
    } else {
      append_upper(c, text.substr(0, length), out);
      text.remove_prefix(length);
    }
  }
  return out;
}

}  // namespace tolmark::engines
