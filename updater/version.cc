// Version comparison. A piece that is not a plain unsigned number is dropped rather than read as
// zero, so "0.1.0-beta" compares as 0,1 (not newer than 0.1.0) and "1.x.0" as 1,0. Tested by
// tests/updater/version_test.cc.
#include "updater/version.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tolmark::updater {
namespace {

// The Unicode White_Space set, each entry in its UTF-8 encoding.
constexpr std::array<std::string_view, 25> kWhiteSpace = {
    "\t",           "\n",           "\v",           "\f",           "\r",           " ",
    "\xC2\x85",     "\xC2\xA0",     "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
    "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
    "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
    "\xE3\x80\x80",
};

std::size_t leading_white_space(std::string_view text) {
  for (std::string_view space : kWhiteSpace) {
    if (text.starts_with(space)) return space.size();
  }
  return 0;
}

std::size_t trailing_white_space(std::string_view text) {
  for (std::string_view space : kWhiteSpace) {
    if (text.ends_with(space)) return space.size();
  }
  return 0;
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
