#include "engines/package_version.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace tolmark::engines {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_separator(char c) { return c == '.' || c == '-' || c == '+' || c == '~' || c == '_'; }
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

enum class SuffixKind { kPreRelease = -1, kNone = 0, kPostRelease = 1 };

struct ParsedVersion {
  std::vector<std::string_view> release;  // digit runs, leading zeros not yet dropped
  std::string_view suffix;                // after the release, first separator dropped
  SuffixKind kind = SuffixKind::kNone;
};

// Compares two runs of digits as numbers of any length.
std::strong_ordering compare_numbers(std::string_view left, std::string_view right) {
  while (!left.empty() && left.front() == '0') left.remove_prefix(1);
  while (!right.empty() && right.front() == '0') right.remove_prefix(1);
  if (left.size() != right.size()) return left.size() <=> right.size();
  return left.compare(right) <=> 0;
}

bool starts_with_pre_release_word(std::string_view suffix) {
  std::size_t letters = 0;
  while (letters < suffix.size() && is_letter(suffix[letters])) ++letters;
  static constexpr std::array<std::string_view, 6> kWords = {"alpha", "beta",    "dev",
                                                             "pre",   "preview", "rc"};
  for (std::string_view word : kWords) {
    if (word.size() != letters) continue;
    bool same = true;
    for (std::size_t i = 0; i < letters; ++i) same = same && fold(suffix[i]) == word[i];
    if (same) return true;
  }
  return false;
}

std::optional<ParsedVersion> parse(std::string_view text) {
  ParsedVersion parsed;
  std::size_t pos = 0;
  while (true) {
    const std::size_t start = pos;
    while (pos < text.size() && is_digit(text[pos])) ++pos;
    if (pos == start) return std::nullopt;  // a release component needs a digit
    parsed.release.push_back(text.substr(start, pos - start));
    if (pos + 1 < text.size() && text[pos] == '.' && is_digit(text[pos + 1])) {
      ++pos;
      continue;
    }
    break;
  }
  std::string_view suffix = text.substr(pos);
  if (suffix.empty()) return parsed;
  for (char c : suffix) {
    if (!is_digit(c) && !is_letter(c) && !is_separator(c)) return std::nullopt;
  }
  const bool tilde = suffix.front() == '~';
  if (is_separator(suffix.front())) suffix.remove_prefix(1);
  if (suffix.empty() || is_separator(suffix.front())) return std::nullopt;
  parsed.suffix = suffix;
  parsed.kind = tilde || starts_with_pre_release_word(suffix) ? SuffixKind::kPreRelease
                                                              : SuffixKind::kPostRelease;
  return parsed;
}

// Natural order of two suffixes (see the header).
std::strong_ordering compare_suffixes(std::string_view left, std::string_view right) {
  while (!left.empty() && !right.empty()) {
    const bool left_digits = is_digit(left.front());
    const bool right_digits = is_digit(right.front());
    if (left_digits != right_digits) {
      return left_digits ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    std::size_t left_run = 0;
    while (left_run < left.size() && is_digit(left[left_run]) == left_digits) ++left_run;
    std::size_t right_run = 0;
    while (right_run < right.size() && is_digit(right[right_run]) == right_digits) ++right_run;
    const std::string_view a = left.substr(0, left_run);
    const std::string_view b = right.substr(0, right_run);
    if (left_digits) {
      if (auto order = compare_numbers(a, b); order != 0) return order;
    } else {
      for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (auto order = fold(a[i]) <=> fold(b[i]); order != 0) return order;
      }
      if (auto order = a.size() <=> b.size(); order != 0) return order;
    }
    left.remove_prefix(left_run);
    right.remove_prefix(right_run);
  }
  return left.size() <=> right.size();
}

}  // namespace

std::partial_ordering compare_versions(std::string_view left, std::string_view right) {
  const std::optional<ParsedVersion> a = parse(left);
  const std::optional<ParsedVersion> b = parse(right);
  if (!a || !b) return std::partial_ordering::unordered;
  const std::size_t components = std::max(a->release.size(), b->release.size());
  for (std::size_t i = 0; i < components; ++i) {
    const std::string_view x = i < a->release.size() ? a->release[i] : std::string_view("0");
    const std::string_view y = i < b->release.size() ? b->release[i] : std::string_view("0");
    if (auto order = compare_numbers(x, y); order != 0) return order;
  }
  if (a->kind != b->kind) {
    return static_cast<int>(a->kind) <=> static_cast<int>(b->kind);
  }
  return compare_suffixes(a->suffix, b->suffix);
}

bool may_lack_fix(std::string_view installed, std::string_view fixed_version) {
  const std::partial_ordering order = compare_versions(installed, fixed_version);
  return order == std::partial_ordering::less || order == std::partial_ordering::unordered;
}

}  // namespace tolmark::engines
