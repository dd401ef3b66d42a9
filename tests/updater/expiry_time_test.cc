// RFC 3339 date-times of the record's `expires`: what is read, to the second, and what is
// refused.
#include "updater/expiry_time.h"

#include <gtest/gtest.h>

namespace tolmark::updater {
namespace {

using std::chrono::sys_days;
using namespace std::chrono_literals;

TEST(ParseExpiryTimeTest, Table) {
  struct Row {
    const char* text;
    std::optional<std::chrono::sys_seconds> instant;
  };
  const sys_days day = sys_days(std::chrono::year(2027) / 1 / 31);
  const Row rows[] = {
      {"2027-01-31T12:00:00Z", day + 12h},
      {"2027-01-31t12:00:00z", day + 12h},
      {"2027-01-31T17:30:00+05:30", day + 12h},
      {"2027-01-31T07:00:00-05:00", day + 12h},
      {"2027-01-31T12:00:00.999999Z", day + 12h},  // the fraction is dropped
      {"2027-01-31T23:59:60Z", day + 24h},         // a leap second
      {"2028-02-29T00:00:00Z", sys_days(std::chrono::year(2028) / 2 / 29)},
      {"0000-01-01T00:00:00Z", sys_days(std::chrono::year(0) / 1 / 1)},
      {"9999-12-31T23:59:59-23:59",
       sys_days(std::chrono::year(9999) / 12 / 31) + 23h + 59min + 59s + 23h + 59min},
      // Refused.
      {"", std::nullopt},
      {"2027-01-31", std::nullopt},
      {"2027-01-31T12:00Z", std::nullopt},
      {"2027-01-31T12:00:00", std::nullopt},
      {"2027-01-31 12:00:00Z", std::nullopt},
      {"2027-1-31T12:00:00Z", std::nullopt},
      {"2027-02-29T12:00:00Z", std::nullopt},
      {"2027-13-01T12:00:00Z", std::nullopt},
      {"2027-01-00T12:00:00Z", std::nullopt},
      {"2027-01-31T24:00:00Z", std::nullopt},
      {"2027-01-31T12:60:00Z", std::nullopt},
      {"2027-01-31T12:00:61Z", std::nullopt},
      {"2027-01-31T12:00:00.Z", std::nullopt},
      {"2027-01-31T12:00:00+0530", std::nullopt},
      {"2027-01-31T12:00:00+24:00", std::nullopt},
      {"2027-01-31T12:00:00Z ", std::nullopt},
      {" 2027-01-31T12:00:00Z", std::nullopt},
      {"+2027-01-31T12:00:00Z", std::nullopt},
      {"\xD9\xA2"
       "027-01-31T12:00:00Z",
       std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(parse_expiry_time(row.text), row.instant);
  }
}

}  // namespace
}  // namespace tolmark::updater
