#include "engines/clipboard_shield.h"

#include <utility>

#include "base/utf8.h"

namespace tolmark::engines {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string ClipboardShield::protect_copy(std::string_view copied_text) {
  std::string preview;
  std::string_view rest = copied_text;
  for (std::size_t chars = 0; chars < kClipboardPreviewChars && !rest.empty(); ++chars) {
    // An ill-formed sequence ends at the first byte that cannot continue it, which is then
    // left for the next step.
    const base::Utf8Char c = base::decode_utf8_char(rest, base::IllFormedUtf8::kMaximalSubpart);
    if (c.well_formed()) {
      preview.append(rest.substr(0, c.length));
    } else {
      preview.append(kReplacementCharacter);
    }
    rest.remove_prefix(c.length);
  }
  preview.append(kClipboardPreviewMarker);
  protected_clip_ = ProtectedClip{std::move(preview)};
  return std::string(kClipboardPlaceholder);
}

}  // namespace tolmark::engines
