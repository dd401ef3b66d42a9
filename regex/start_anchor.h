// Where a match of a pattern can begin, told by a few consecutive bytes that every match holds:
// the personal-data rules begin with letters or digits, which are everywhere, so no literal
// says where they start; but each holds four digits in a row (the Aadhaar number and the
// mobile number near their start, the PAN five letters in) or, for the e-mail rule, an "@".
// A RegexSet looks for those bytes and starts its DFA only shortly before them (start_search.h).
//
// An anchor is a factor, one to kMaxFactor byte sets that a match holds at consecutive
// offsets, and how the match's start lies before it:
//  - bounded: the factor begins at most `lead` bytes after the start, so a match that starts at
//    or after p begins no earlier than `lead` bytes before the factor's first occurrence at or
//    after p;
//  - run back: every byte of the match before the factor is in `run`, and the factor's first
//    byte is not. Then the start lies in the run of `run` bytes that ends at the factor's
//    first occurrence (or after that occurrence): "[a-z0-9._%+-]+@" starts in the run before
//    the first "@".
//
// Found on the top-level sequence of the parse tree (groups opened, nested sequences joined):
// a character or class is one unit; a repeat of one with a minimum of n is n units, then a
// gap; anything else is a gap of bounded or unbounded length. Zero-width assertions take no
// bytes. A unit's bytes are its ASCII members, plus every byte from 0x80 when it has non-ASCII
// members (any byte of their UTF-8 forms is one of those). Such a unit may be longer than one
// byte, so the factor bytes after it may lie in any of the units from the factor's first:
// their sets are joined (\d\d\d gives [0-9\x80-\xff] three times; Unicode digits count).
//
// A keyword alternation such as "(?i)(password|passwd|pwd)" has no factor of its own: its
// anchor is "one of these literals". Each branch gives the bytes its matches begin with (up to
// kMaxLiteral bytes, each a set: case-folded letters are two bytes, a non-ASCII member of a
// folded letter its own UTF-8 form), and the match's start lies at most `lead` bytes before
// one of them. A branch that can be empty or can begin with anything gives no anchor.
//
// Thread-safe: pure functions. Tested by tests/regex/start_anchor_test.cc.
#ifndef TOLMARK_REGEX_START_ANCHOR_H_
#define TOLMARK_REGEX_START_ANCHOR_H_

#include <cstddef>
#include <vector>

#include "regex/required_bytes.h"

namespace tolmark::regex {

struct Node;

struct StartAnchor {
  static constexpr std::size_t kMaxFactor = 4;
  static constexpr std::size_t kMaxLead = 32;  // a longer bounded lead is not worth its stepping

  std::vector<ByteSet> factor;  // byte sets at consecutive offsets, 1 .. kMaxFactor
  bool run_back = false;
  std::size_t lead = 0;  // bounded: the factor begins at most this far after the start
  ByteSet run;           // run back: the bytes a match may hold before the factor

  // Set for an anchor of literals (factor empty): a match holds one of these, beginning at
  // most `lead` bytes after its start, or (run back) after bytes that are all in `run`.
  static constexpr std::size_t kMaxLiteral = 4;
  static constexpr std::size_t kMaxLiteralLead = 64;
  static constexpr std::size_t kMaxLiterals = 64;
  std::vector<std::vector<ByteSet>> literals;
};

// Every anchor the pattern parsed into `root` offers, one per place a factor can sit, so that
// a set can choose the ones its patterns share, then the rarest anchor of literals if there is
// one. Empty when none.
std::vector<StartAnchor> start_anchors(const Node& root);

// The guessed frequency of an anchor of literals: the sum of its literals'.
double literals_frequency(const StartAnchor& anchor);

// A guess of how often an anchor's factor occurs at a given position of source code or prose
// (from byte_frequency_rank): the cost of starting the DFA there.
double factor_frequency(const std::vector<ByteSet>& factor);
// factor_frequency of the factor two anchors' join would have (the shorter length, byte by
// byte the union of the sets), without making it.
double joined_factor_frequency(const std::vector<ByteSet>& a, const std::vector<ByteSet>& b);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_START_ANCHOR_H_
