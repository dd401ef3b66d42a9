// The version ordering of the container CVE scanner: decides whether an installed package
// version lies below the first version that carries a fix.
//
// A readable version is a release part, one or more dot-separated runs of ASCII digits
// ("3.0.10", "2.39"), optionally followed by a suffix made only of ASCII letters, digits and
// . - + ~ _ that starts with a letter, or with one of those separators and then a letter or
// digit ("1.1.1w", "3.0.0-rc1", "8.0.0+deb12u1").
// Anything else (empty text, a leading "v", an epoch "1:2.3", blanks, other characters) is
// unreadable.
//
// Order of two readable versions:
//  1. Release components compare as numbers of any length (3.0.1 < 3.0.10, 010 == 10); a
//     missing component counts as 0, so 2.39 == 2.39.0.
//  2. With equal releases, a pre-release suffix (one that starts with "~", or whose first
//     letters, after an optional separator, are the word alpha, beta, dev, pre, preview or rc,
//     in any case) sorts below no suffix, and any other suffix (a letter patch such as "w", a
//     distribution revision such as "+deb12u1" or "-1") above it. Bare letters count as patch
//     releases, as OpenSSL uses them: treating "1.1.1a" as a pre-release would hide a
//     vulnerable "1.1.1" behind a fix released as "1.1.1a".
//  3. Two suffixes of the same kind compare in natural order after one leading separator is
//     dropped: runs of digits as numbers, other runs byte by byte ignoring ASCII case, a run of
//     digits below a run of other characters, and a suffix that is a prefix of the other first.
//
// An unreadable version is unordered against everything; the scanner then keeps the finding,
// since a version it cannot judge may be vulnerable. Pure functions; thread-safe.
// Tested by tests/engines/package_version_test.cc.
#ifndef TOLMARK_ENGINES_PACKAGE_VERSION_H_
#define TOLMARK_ENGINES_PACKAGE_VERSION_H_

#include <compare>
#include <string_view>

namespace tolmark::engines {

// less/equivalent/greater by the order above; unordered when either version is unreadable.
std::partial_ordering compare_versions(std::string_view left, std::string_view right);

// True unless `installed` is readable and at or above `fixed_version`.
bool may_lack_fix(std::string_view installed, std::string_view fixed_version);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_PACKAGE_VERSION_H_
