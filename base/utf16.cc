#include "base/utf16.h"

#include "base/utf8.h"

namespace tolmark::base {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void append_utf16(char32_t code_point, std::wstring& out) {
  if (code_point < 0x10000) {
    out.push_back(static_cast<wchar_t>(code_point));
    return;
  }
  const char32_t above = code_point - 0x10000;
  out.push_back(static_cast<wchar_t>(0xD800 + (above >> 10)));
  out.push_back(static_cast<wchar_t>(0xDC00 + (above & 0x3FF)));
}

// UTF-8 to UTF-16; false at the first ill-formed piece unless `replace` puts U+FFFD there.
bool convert_utf8(std::string_view text, bool replace, std::wstring& out) {
  out.reserve(text.size());
  while (!text.empty()) {
    const Utf8Char c = decode_utf8_char(text, IllFormedUtf8::kMaximalSubpart);
    if (c.well_formed()) {
      append_utf16(c.code_point, out);
    } else if (replace) {
      out.push_back(static_cast<wchar_t>(kReplacement));
    } else {
      return false;
    }
    text.remove_prefix(c.length);
  }
  return true;
}

enum class LoneSurrogate { kFail, kReplace, kKeep };

// UTF-16 to UTF-8; false at the first lone surrogate when `lone` is kFail.
bool convert_utf16(std::wstring_view text, LoneSurrogate lone, std::string& out) {
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t unit = static_cast<char16_t>(text[i]);
    if (unit < 0xD800 || unit > 0xDFFF) {
      append_utf8(unit, out);
      continue;
    }
    if (unit <= 0xDBFF && i + 1 < text.size()) {
      const char32_t next = static_cast<char16_t>(text[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        append_utf8(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00), out);
        ++i;
        continue;
      }
    }
    switch (lone) {
      case LoneSurrogate::kFail:
        return false;
      case LoneSurrogate::kReplace:
        append_utf8(kReplacement, out);
        break;
      case LoneSurrogate::kKeep:
        append_utf8(unit, out);
        break;
    }
  }
  return true;
}

}  // namespace

std::optional<std::wstring> utf16_from_utf8(std::string_view text) {
  std::wstring out;
  if (!convert_utf8(text, false, out)) return std::nullopt;
  return out;
}

std::wstring utf16_from_utf8_replacing(std::string_view text) {
  std::wstring out;
  convert_utf8(text, true, out);
  return out;
}

std::optional<std::string> utf8_from_utf16(std::wstring_view text) {
  std::string out;
  if (!convert_utf16(text, LoneSurrogate::kFail, out)) return std::nullopt;
  return out;
}

std::string utf8_from_utf16_replacing(std::wstring_view text) {
  std::string out;
  convert_utf16(text, LoneSurrogate::kReplace, out);
  return out;
}

std::string utf8_from_utf16_keeping_lone_surrogates(std::wstring_view text) {
  std::string out;
  convert_utf16(text, LoneSurrogate::kKeep, out);
  return out;
}

}  // namespace tolmark::base
