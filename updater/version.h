// The version rule of the self-update: whether an offered version text is newer than the running
// one, and the white-space trimming that the rule shares with the digest check of the download.
// Pure functions over any texts; they cannot fail. Tested by tests/updater/version_test.cc.
#ifndef TOLMARK_UPDATER_VERSION_H_
#define TOLMARK_UPDATER_VERSION_H_

#include <string_view>

namespace tolmark::updater {

// The running build's own version.
inline constexpr std::string_view kCurrentVersion = "0.1.0";

// Removes Unicode White_Space characters (UTF-8 encoded) from both ends of `text`; white space
// inside the text stays.
std::string_view trim_white_space(std::string_view text);

// True when `available` is strictly newer than `current`. Each text is trimmed, stripped of every
// leading lower-case 'v', split at '.', and each piece that is an optional '+' and one or more
// ASCII digits below 2^64 becomes a number; other pieces are dropped. The number lists are
// compared position by position, a missing position counting as 0.
bool is_newer_version(std::string_view current, std::string_view available);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_VERSION_H_
