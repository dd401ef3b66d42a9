#include "engines/clipboard_shield.h"

#include <cstdint>
#include <utility>

namespace tolmark::engines {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

struct Utf8Step {
  std::size_t length;  // bytes taken from the front of the text, at least 1
  bool well_formed;    // false: those bytes are one maximal ill-formed subpart
};

// Decodes the character at the front of non-empty `text` by Unicode Table 3-7 (no overlongs,
// no surrogates, nothing above U+10FFFF). An ill-formed sequence ends at the first byte that
// cannot continue it, which is then left for the next step.
Utf8Step next_character(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return {1, true};
  std::size_t length = 0;
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i >= text.size()) return {i, false};
    const auto next = static_cast<std::uint8_t>(text[i]);
    if (next < low || next > high) return {i, false};
    low = 0x80;
    high = 0xBF;
  }
  return {length, true};
}

}  // namespace

std::string ClipboardShield::protect_copy(std::string_view copied_text) {
  std::string preview;
  std::string_view rest = copied_text;
  for (std::size_t chars = 0; chars < kClipboardPreviewChars && !rest.empty(); ++chars) {
    const Utf8Step step = next_character(rest);
    if (step.well_formed) {
      preview.append(rest.substr(0, step.length));
    } else {
      preview.append(kReplacementCharacter);
    }
    rest.remove_prefix(step.length);
  }
  preview.append(kClipboardPreviewMarker);
  protected_clip_ = ProtectedClip{std::move(preview)};
  return std::string(kClipboardPlaceholder);
}

}  // namespace tolmark::engines
