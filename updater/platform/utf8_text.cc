// Byte-string paths checked and shown with the project's UTF-8 codec (base/utf8.h).
#include "updater/platform/utf8_text.h"

#include "base/utf8.h"

namespace tolmark::updater::platform {

bool is_valid_utf8(std::string_view bytes) { return base::is_valid_utf8(bytes); }

std::string to_utf8_lossy(std::string_view bytes) {
  std::string text;
  bool in_invalid = false;  // a run of bad bytes shows as one U+FFFD
  while (!bytes.empty()) {
    const base::Utf8Char c = base::decode_utf8_char(bytes);
    if (!c.well_formed()) {
      if (!in_invalid) text += "\xEF\xBF\xBD";
      in_invalid = true;
    } else {
      in_invalid = false;
      text.append(bytes.substr(0, c.length));
    }
    bytes.remove_prefix(c.length);
  }
  return text;
}

}  // namespace tolmark::updater::platform
