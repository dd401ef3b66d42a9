// Version comparison. A piece that is not a plain unsigned number is dropped rather than read as
// zero, so "0.1.0-beta" compares as 0,1 (not newer than 0.1.0) and "1.x.0" as 1,0. Tested by
// tests/updater/version_test.cc.
#include "updater/version.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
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

// "+" then one or more ASCII digits, with a value that fits in 64 bits.
bool parse_piece(std::string_view piece, std::uint64_t* value) {
  if (piece.starts_with('+')) piece.remove_prefix(1);
  if (piece.empty()) return false;
  for (char c : piece) {
    if (c < '0' || c > '9') return false;
  }
  auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), *value);
  return error == std::errc() && end == piece.data() + piece.size();
}

std::vector<std::uint64_t> version_numbers(std::string_view text) {
  text = trim_white_space(text);
  while (text.starts_with('v')) text.remove_prefix(1);
  std::vector<std::uint64_t> numbers;
  while (true) {
    std::size_t dot = text.find('.');
    std::uint64_t value = 0;
    if (parse_piece(text.substr(0, dot), &value)) numbers.push_back(value);
    if (dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return numbers;
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (std::size_t n = leading_white_space(text)) text.remove_prefix(n);
  while (std::size_t n = trailing_white_space(text)) text.remove_suffix(n);
  return text;
}

bool is_newer_version(std::string_view current, std::string_view available) {
  std::vector<std::uint64_t> have = version_numbers(current);
  std::vector<std::uint64_t> offered = version_numbers(available);
  std::size_t length = std::max(have.size(), offered.size());
  for (std::size_t i = 0; i < length; ++i) {
    std::uint64_t a = i < offered.size() ? offered[i] : 0;
    std::uint64_t c = i < have.size() ? have[i] : 0;
    if (a != c) return a > c;
  }
  return false;
}

}  // namespace tolmark::updater
