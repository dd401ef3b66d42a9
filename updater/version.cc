// Version comparison by Semantic Versioning 2.0.0 precedence. A text that is not exactly such a
// version (a "v" in front, a missing or extra part, a leading zero, a number beyond 64 bits) is
// malformed and never newer: reading pieces loosely let "0.2.0-rc.5" pass for newer than
// "0.2.3" and "V0.0.2" for 0.2. Tested by tests/updater/version_test.cc.
#include "updater/version.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/utf8.h"
#include "regex/regex.h"

namespace tolmark::updater {
namespace {

// Length of the White_Space character at the front of `text`, or 0. White_Space is the set
// the pattern engine generates for \s, so trimming and matching agree on one table.
std::size_t leading_white_space(std::string_view text) {
  if (text.empty()) return 0;
  const base::Utf8Char c = base::decode_utf8_char(text);
  return c.well_formed() && regex::is_white_space(c.code_point) ? c.length : 0;
}

std::size_t trailing_white_space(std::string_view text) {
  std::size_t start = text.size();
  while (start > 0 && text.size() - start < 4) {
    --start;
    if (!base::is_utf8_continuation(text[start])) break;
  }
  const std::string_view last = text.substr(start);
  const std::size_t length = leading_white_space(last);
  return length == last.size() ? length : 0;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric identifier: "0", or ASCII digits without a leading zero, below 2^64.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  if (!std::all_of(text.begin(), text.end(), is_digit)) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// One pre-release identifier: a number (compared as such) or text (compared as ASCII).
struct Identifier {
  std::optional<std::uint64_t> number;
  std::string_view text;
};

struct Version {
  std::uint64_t core[3] = {};
  std::vector<Identifier> pre_release;  // empty: a release
};

// Splits `text` at '.' into non-empty identifiers of [0-9A-Za-z-]; false when one is empty or
// holds anything else.
bool split_identifiers(std::string_view text, std::vector<std::string_view>* parts) {
  while (true) {
    const std::size_t dot = text.find('.');
    const std::string_view part = text.substr(0, dot);
    if (part.empty() || !std::all_of(part.begin(), part.end(), is_identifier_char)) return false;
    parts->push_back(part);
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

std::optional<Version> parse_version(std::string_view text) {
  std::vector<std::string_view> build;
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    if (!split_identifiers(text.substr(plus + 1), &build)) return std::nullopt;
    text = text.substr(0, plus);
  }
  std::vector<std::string_view> pre_release;
  if (const std::size_t hyphen = text.find('-'); hyphen != std::string_view::npos) {
    if (!split_identifiers(text.substr(hyphen + 1), &pre_release)) return std::nullopt;
    text = text.substr(0, hyphen);
  }
  std::vector<std::string_view> core;
  if (!split_identifiers(text, &core) || core.size() != 3) return std::nullopt;
  Version version;
  for (std::size_t i = 0; i < 3; ++i) {
    std::optional<std::uint64_t> number = parse_number(core[i]);
    if (!number) return std::nullopt;
    version.core[i] = *number;
  }
  for (std::string_view part : pre_release) {
    Identifier identifier{std::nullopt, part};
    if (std::all_of(part.begin(), part.end(), is_digit)) {
      identifier.number = parse_number(part);
      if (!identifier.number) return std::nullopt;  // a leading zero, or too large
    }
    version.pre_release.push_back(identifier);
  }
  return version;
}

// <0, 0 or >0 as `a` has lower, equal or higher precedence than `b`.
int compare_identifiers(const Identifier& a, const Identifier& b) {
  if (a.number && b.number) return *a.number < *b.number ? -1 : *a.number > *b.number ? 1 : 0;
  if (a.number || b.number) return a.number ? -1 : 1;  // numeric below alphanumeric
  return a.text.compare(b.text);
}

int compare_versions(const Version& a, const Version& b) {
  for (std::size_t i = 0; i < 3; ++i) {
    if (a.core[i] != b.core[i]) return a.core[i] < b.core[i] ? -1 : 1;
  }
  if (a.pre_release.empty() || b.pre_release.empty()) {
    // A release is above its pre-releases.
    return a.pre_release.empty() == b.pre_release.empty() ? 0 : a.pre_release.empty() ? 1 : -1;
  }
  const std::size_t common = std::min(a.pre_release.size(), b.pre_release.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (int order = compare_identifiers(a.pre_release[i], b.pre_release[i])) return order;
  }
  // A longer list of identifiers is above its own beginning.
  return a.pre_release.size() < b.pre_release.size()   ? -1
         : a.pre_release.size() > b.pre_release.size() ? 1
                                                       : 0;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (std::size_t n = leading_white_space(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_white_space(text)) text.remove_suffix(n);
  return text;
}

bool is_newer_version(std::string_view current, std::string_view available) {
  const std::optional<Version> have = parse_version(current);
  const std::optional<Version> offered = parse_version(available);
  return have && offered && compare_versions(*offered, *have) > 0;
}

}  // namespace tolmark::updater
