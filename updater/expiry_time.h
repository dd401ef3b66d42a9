// The `expires` member of an update record: an RFC 3339 date and time ("2027-01-31T12:00:00Z",
// "2027-01-31T17:30:00.5+05:30"), after which a feed may no longer offer the record. It limits
// how long a feed (or whoever stands in for it) can keep serving one signed record.
// Tested by tests/updater/expiry_time_test.cc; fuzzed by
// tests/updater/fuzz/update_record_fuzzer.cc.
#ifndef TOLMARK_UPDATER_EXPIRY_TIME_H_
#define TOLMARK_UPDATER_EXPIRY_TIME_H_

#include <chrono>
#include <optional>
#include <string_view>

namespace tolmark::updater {

// The instant `text` names, or nothing when it is not exactly an RFC 3339 date-time: four-digit
// year, two-digit month, day, hour, minute and second ("T" or "t" between date and time, a
// second of 60 for a leap second), optional fraction, "Z", "z" or an offset
// "+HH:MM"/"-HH:MM". Fractions of a second are dropped (an expiry to the second is enough).
std::optional<std::chrono::sys_seconds> parse_expiry_time(std::string_view text);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_EXPIRY_TIME_H_
