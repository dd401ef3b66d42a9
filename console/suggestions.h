// Similar-name suggestions for mistyped subcommands and options: every candidate whose Jaro
// similarity to the typed word is greater than 0.7, least similar first (ties keep the
// candidates' order). A subcommand error lists them all; an option error names only the last,
// most similar one.
//
// Thread-safety: pure function. Tested by tests/console/jaro_test.cc and the suggestion rows of
// tests/app/cli_test.cc.
#ifndef TOLMARK_CONSOLE_SUGGESTIONS_H_
#define TOLMARK_CONSOLE_SUGGESTIONS_H_

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tolmark::console {

inline constexpr double kSuggestionThreshold = 0.7;

// `typed` and every candidate must be valid UTF-8.
std::vector<std::string> similar_names(std::string_view typed,
                                       std::span<const std::string_view> candidates);

}  // namespace tolmark::console

#endif  // TOLMARK_CONSOLE_SUGGESTIONS_H_
