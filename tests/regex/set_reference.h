// The reference a RegexSet is checked against in the tests: the text cut into lines by a
// splitter written here on its own, each line searched by every pattern's own Regex.
// check_set_agrees compares RegexSet::for_each_matching_line and for_each_match with it and
// returns a description of the first difference, or an empty string.
#ifndef TOLMARK_TESTS_REGEX_SET_REFERENCE_H_
#define TOLMARK_TESTS_REGEX_SET_REFERENCE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex.h"
#include "regex/regex_set.h"

namespace tolmark::regex::testing {

struct SetLine {
  std::size_t begin = 0;
  std::string_view text;
  bool operator==(const SetLine&) const = default;
};

// Lines of `text`: a line feed ends a line, a carriage return right before it is dropped.
std::vector<SetLine> split_lines(std::string_view text);

// Lines in which some pattern of `set` matches, found pattern by pattern.
std::vector<SetLine> reference_matching_lines(const RegexSet& set, std::string_view text);

// Empty when the set agrees with the reference on `text` (matching lines, every match of
// every pattern in them, and which patterns match in each line and in the whole text);
// otherwise what differs. `scratch` may be null (thread scratch).
std::string check_set_agrees(const RegexSet& set, std::string_view text,
                             RegexSet::Scratch* scratch = nullptr);

}  // namespace tolmark::regex::testing

#endif  // TOLMARK_TESTS_REGEX_SET_REFERENCE_H_
