// Table-driven upper-casing. Text is decoded as strict UTF-8 (shortest form, no surrogates,
// nothing above U+10FFFF, the same rules as ICU's U8_NEXT); each well-formed character is
// replaced by its upper case from the generated table, and each byte that does not start a
// well-formed character is copied as it is. Copying such bytes one at a time gives the same
// output as ICU, which copies a whole ill-formed subsequence at once, because no continuation
// byte can start a character.
#include "engines/unicode_upper_case.h"

#include <algorithm>
#include <cstdint>

#include "base/utf8.h"
#include "engines/unicode/upper_case_table.h"

namespace tolmark::engines {
namespace {

using unicode::kUpperCaseExpansions;
using unicode::kUpperCaseExpansionsSize;
using unicode::kUpperCaseRuns;
using unicode::kUpperCaseRunsSize;
using unicode::UpperCaseExpansion;
using unicode::UpperCaseRun;

// Appends the upper case of the non-ASCII character `c`, whose UTF-8 form is `original`.
void append_upper(char32_t c, std::string_view original, std::string& out) {
  const UpperCaseRun* runs_end = kUpperCaseRuns + kUpperCaseRunsSize;
  const UpperCaseRun* run = std::lower_bound(
      kUpperCaseRuns, runs_end, c, [](const UpperCaseRun& r, char32_t cp) { return r.last < cp; });
  if (run != runs_end && run->first <= c && (c - run->first) % run->stride == 0) {
    base::append_utf8(static_cast<char32_t>(static_cast<std::int32_t>(c) + run->delta), out);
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
    const base::Utf8Char c = base::decode_utf8_char(text, base::IllFormedUtf8::kEachByte);
    if (!c.well_formed()) {
      out.push_back(text[0]);  // ill-formed: passed through
    } else if (c.length == 1) {
      const char32_t a = c.code_point;
      out.push_back(a >= 'a' && a <= 'z' ? static_cast<char>(a - 'a' + 'A') : text[0]);
    } else {
      append_upper(c.code_point, text.substr(0, c.length), out);
    }
    text.remove_prefix(c.length);
  }
  return out;
}

}  // namespace tolmark::engines
