// The clipboard shield: when sensitive text is copied, it keeps only a masked preview (the first
// four characters and a marker) and hands back a fixed placeholder to put on the clipboard
// instead. It neither reads nor writes the system clipboard and enciphers nothing; apart from
// those four characters the copied text is not retained.
//
// Characters are Unicode scalar values decoded from UTF-8. Copied text that is not valid UTF-8
// cannot make the preview invalid: each maximal ill-formed byte sequence counts as one character
// and is kept as U+FFFD, so the preview is always valid text and never holds a partial sequence.
//
// A plain value with a single owner: `protect_copy` needs exclusive access, `is_active` only read
// access. Tested by tests/engines/clipboard_shield_test.cc.
#ifndef TOLMARK_ENGINES_CLIPBOARD_SHIELD_H_
#define TOLMARK_ENGINES_CLIPBOARD_SHIELD_H_

#include <optional>
#include <string>
#include <string_view>

namespace tolmark::engines {

inline constexpr std::string_view kClipboardPreviewMarker = "...[PROTECTED_BRISVANE]";
inline constexpr std::string_view kClipboardPlaceholder = "[PROTECTED_BY_KELUNDE_SHIELD]";
inline constexpr std::size_t kClipboardPreviewChars = 4;

struct ProtectedClip {
  std::string masked_preview;  // the first four characters, then kClipboardPreviewMarker
  bool operator==(const ProtectedClip&) const = default;
};

class ClipboardShield {
 public:
  ClipboardShield() = default;  // no protected entry: inactive

  // Replaces any held entry by the masked preview of `copied_text` and returns the placeholder,
  // whatever was copied.
  std::string protect_copy(std::string_view copied_text);

  // True once an entry is held; nothing clears it again.
  bool is_active() const { return protected_clip_.has_value(); }

  const std::optional<ProtectedClip>& protected_clip() const { return protected_clip_; }

 private:
  std::optional<ProtectedClip> protected_clip_;  // the latest copy's preview, if any
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_CLIPBOARD_SHIELD_H_
