// The bytes a match cannot do without: a set of bytes at least one of which every match of a
// pattern contains. A line holding none of them cannot match, so a RegexSet passes over such
// lines without stepping its DFA through them (the personal-data rules have no literal to skip
// to, but each of their matches holds a digit or an "@").
//
// Computed from the parse tree: a character or class gives the bytes its characters can begin
// with in UTF-8 (the lead byte for a non-ASCII character); a sequence, the cheapest set among
// its parts that cannot match the empty string (fewest and rarest bytes, by the literal
// search's byte ranks); an alternation, the union of its branches' sets; a repeat with a
// minimum of at least one, its body's set. Anything that can match the empty string has no
// set, and neither has a pattern made only of such parts. A class that matches nothing gives
// the empty set: such a pattern never matches. Invalid UTF-8 is matched by no class (utf8.h),
// so a lead byte is always part of the text a character was matched in.
//
// Thread-safe: a pure function. Tested by tests/regex/required_bytes_test.cc.
#ifndef TOLMARK_REGEX_REQUIRED_BYTES_H_
#define TOLMARK_REGEX_REQUIRED_BYTES_H_

#include <bitset>
#include <optional>

namespace tolmark::regex {

struct Node;

using ByteSet = std::bitset<256>;

// The set for the pattern parsed into `root`, or nullopt when it has none.
std::optional<ByteSet> required_bytes(const Node& root);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_REQUIRED_BYTES_H_
