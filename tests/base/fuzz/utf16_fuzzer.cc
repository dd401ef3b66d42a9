// libFuzzer harness for the UTF-8 / UTF-16 conversions of base/utf16.h, which the Windows layers
// apply to file names, command-line words and addresses: outside input of any shape.
//
// The input is read twice: as UTF-8 bytes, and as UTF-16 units (two bytes each, little-endian,
// a last odd byte dropped). Whatever the bytes:
//   - the strict UTF-8 form converts exactly when the bytes are well-formed UTF-8, and then
//     converts back to the same bytes;
//   - the replacing UTF-8 form always gives well-formed UTF-16 (no lone surrogate), which is the
//     input itself when that was well-formed, and well-formed UTF-8 again after the way back;
//   - of the UTF-16 forms, the strict one converts exactly when no unit is a lone surrogate, and
//     then agrees with the other two and converts back to the same units; the replacing one is
//     always well-formed UTF-8; the keeping one is the same length as the replacing one (both
//     write three bytes for a lone surrogate).
// A broken invariant aborts, which libFuzzer reports as a crash with the input saved.
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "base/utf16.h"
#include "base/utf8.h"

namespace {

using tolmark::base::is_valid_utf8;
using tolmark::base::utf16_from_utf8;
using tolmark::base::utf16_from_utf8_replacing;
using tolmark::base::utf8_from_utf16;
using tolmark::base::utf8_from_utf16_keeping_lone_surrogates;
using tolmark::base::utf8_from_utf16_replacing;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  const std::optional<std::wstring> strict = utf16_from_utf8(bytes);
  check(strict.has_value() == is_valid_utf8(bytes), "strict UTF-8 form accepts well-formed");
  if (strict) check(utf8_from_utf16(*strict) == std::optional<std::string>(bytes), "round trip");
  const std::wstring replaced = utf16_from_utf8_replacing(bytes);
  const std::optional<std::string> back = utf8_from_utf16(replaced);
  check(back.has_value(), "replacing UTF-8 form leaves no lone surrogate");
  check(is_valid_utf8(*back), "replacing UTF-8 form comes back well-formed");
  if (strict) check(replaced == *strict, "replacing UTF-8 form keeps well-formed text");

  std::wstring units;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    units.push_back(static_cast<wchar_t>(data[i] | (data[i + 1] << 8)));
  }
  bool lone = false;
  for (std::size_t i = 0; i < units.size(); ++i) {
    const unsigned unit = static_cast<unsigned>(units[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units.size() &&
        static_cast<unsigned>(units[i + 1]) >= 0xDC00 &&
        static_cast<unsigned>(units[i + 1]) <= 0xDFFF) {
      ++i;  // a pair
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      lone = true;
    }
  }
  const std::optional<std::string> text = utf8_from_utf16(units);
  const std::string replacing = utf8_from_utf16_replacing(units);
  const std::string keeping = utf8_from_utf16_keeping_lone_surrogates(units);
  check(text.has_value() == !lone, "strict UTF-16 form refuses exactly lone surrogates");
  check(is_valid_utf8(replacing), "replacing UTF-16 form is well-formed");
  check(keeping.size() == replacing.size(), "keeping and replacing forms are the same length");
  if (text) {
    check(*text == replacing && *text == keeping, "forms agree on well-formed text");
    check(utf16_from_utf8(*text) == std::optional<std::wstring>(units), "UTF-16 round trip");
  }
  return 0;
}
