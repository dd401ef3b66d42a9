// RFC 3339 date-times by hand: std::chrono's parse needs a stream and accepts more than the
// format allows (one-digit fields, missing seconds), and an expiry read loosely could be read
// later than the signer meant.
#include "updater/expiry_time.h"

#include <cstddef>

namespace tolmark::updater {
namespace {

// Reads exactly `digits` ASCII digits at `*at`, advancing past them.
std::optional<int> read_digits(std::string_view text, std::size_t* at, std::size_t digits) {
  if (text.size() - *at < digits) return std::nullopt;
  int value = 0;
  for (std::size_t i = 0; i < digits; ++i) {
    const char c = text[*at + i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  *at += digits;
  return value;
}

bool read_char(std::string_view text, std::size_t* at, std::string_view allowed) {
  if (*at >= text.size() || allowed.find(text[*at]) == std::string_view::npos) return false;
  ++*at;
  return true;
}

}  // namespace

std::optional<std::chrono::sys_seconds> parse_expiry_time(std::string_view text) {
  using namespace std::chrono;
  std::size_t at = 0;
  const std::optional<int> year = read_digits(text, &at, 4);
  if (!year || !read_char(text, &at, "-")) return std::nullopt;
  const std::optional<int> month = read_digits(text, &at, 2);
  if (!month || !read_char(text, &at, "-")) return std::nullopt;
  const std::optional<int> day = read_digits(text, &at, 2);
  if (!day || !read_char(text, &at, "Tt")) return std::nullopt;
  const std::optional<int> hour = read_digits(text, &at, 2);
  if (!hour || !read_char(text, &at, ":")) return std::nullopt;
  const std::optional<int> minute = read_digits(text, &at, 2);
  if (!minute || !read_char(text, &at, ":")) return std::nullopt;
  const std::optional<int> second = read_digits(text, &at, 2);
  if (!second) return std::nullopt;
  if (read_char(text, &at, ".")) {
    const std::size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == first) return std::nullopt;
  }
  int offset_minutes = 0;
  if (!read_char(text, &at, "Zz")) {
    if (at >= text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
    const int sign = text[at++] == '+' ? 1 : -1;
    const std::optional<int> offset_hour = read_digits(text, &at, 2);
    if (!offset_hour || !read_char(text, &at, ":")) return std::nullopt;
    const std::optional<int> offset_minute = read_digits(text, &at, 2);
    if (!offset_minute || *offset_hour > 23 || *offset_minute > 59) return std::nullopt;
    offset_minutes = sign * (*offset_hour * 60 + *offset_minute);
  }
  if (at != text.size()) return std::nullopt;

  const year_month_day date{std::chrono::year(*year), std::chrono::month(*month),
                            std::chrono::day(*day)};
  // A second of 60 is a leap second; it counts as the first second of the next minute.
  if (!date.ok() || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  return sys_days(date) + hours(*hour) + minutes(*minute) + seconds(*second) -
         minutes(offset_minutes);
}

}  // namespace tolmark::updater
