// The version rule of the self-update: whether an offered version text is newer than the running
// one, by the precedence of Semantic Versioning 2.0.0, and the white-space trimming used by the
// digest check of the download. Pure functions over any texts; they cannot fail. Tested by
// tests/updater/version_test.cc.
#ifndef TOLMARK_UPDATER_VERSION_H_
#define TOLMARK_UPDATER_VERSION_H_

#include <string_view>

namespace tolmark::updater {

// The running build's own version.
inline constexpr std::string_view kCurrentVersion = "0.1.0";

// Removes Unicode White_Space characters (UTF-8 encoded) from both ends of `text`; white space
// inside the text stays.
std::string_view trim_white_space(std::string_view text);

// True when both texts are well-formed Semantic Versioning 2.0.0 versions and `available` has the
// higher precedence: MAJOR.MINOR.PATCH compared as numbers, a pre-release ("-rc.1") lower than
// its release, pre-release identifiers compared one by one (numeric ones as numbers and below
// alphanumeric ones, which compare as ASCII text), build metadata ("+build.7") ignored. A text
// that is not exactly such a version is never newer, and nothing is newer than one: no "v"
// prefix, no white space, ASCII digits only, no leading zeros in numbers, and a number that does
// not fit in 64 bits makes the text malformed.
bool is_newer_version(std::string_view current, std::string_view available);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_VERSION_H_
