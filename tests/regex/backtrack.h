// Test-only reference matcher: a deliberately simple backtracking interpreter of the parse
// tree, exponential in the worst case. It must never ship; it exists so the exhaustive sweep
// can check the Pike VM against the plainest reading of the semantics:
//  - the leftmost start wins; at one start, the first successful path in backtracking order
//    (alternatives left to right, greedy repeats try one more iteration first, lazy ones one
//    fewer);
//  - x{n,m} is n copies of x followed by m - n nested optional copies;
//  - an unbounded loop (x*, and the last copy of x+ / x{n,}) whose iteration matched the
//    empty string leaves the loop instead of iterating again (the rule PCRE and Perl follow);
//  - \b looks at the units on both sides, seeing text before the search start.
#ifndef TOLMARK_TESTS_REGEX_BACKTRACK_H_
#define TOLMARK_TESTS_REGEX_BACKTRACK_H_

#include <cstddef>
#include <optional>
#include <string_view>

#include "regex/ast.h"
#include "regex/regex.h"

namespace tolmark::regex {

std::optional<Match> backtrack_find(const Node& root, std::string_view text, std::size_t start);

}  // namespace tolmark::regex

#endif  // TOLMARK_TESTS_REGEX_BACKTRACK_H_
