// Jaro similarity of two texts, compared as sequences of Unicode scalar values. The command
// line uses it to suggest a defined name for a mistyped subcommand or option (names more
// similar than 0.7 are suggested).
//
// The classic definition: characters match when equal and no farther apart than
// max(|a|, |b|) / 2 - 1 positions; with m matches and t half-transpositions the similarity is
// (m/|a| + m/|b| + (m - t/2)/m) / 3, 0 when m is 0, and 1 for two empty texts.
//
// Thread-safety: a pure function. Tested by tests/console/jaro_test.cc.
#ifndef TOLMARK_CONSOLE_JARO_H_
#define TOLMARK_CONSOLE_JARO_H_

#include <string_view>

namespace tolmark::console {

// Both texts must be valid UTF-8.
double jaro_similarity(std::string_view a, std::string_view b);

}  // namespace tolmark::console

#endif  // TOLMARK_CONSOLE_JARO_H_
