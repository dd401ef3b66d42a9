// The compiled form of a pattern: a Thompson-NFA instruction list run by the Pike VM
// (pike_vm.cc), plus the prefilter (prefilter.h). Private to regex/. Immutable after
// compile_program() returns, so one Program may be shared by any number of threads.
//
// Control flow is implicit where possible: a consuming instruction (kChar, kClass), an
// assertion and kNop continue at pc + 1. Every unbounded loop (x*, x+, x{n,}) has the shape
//     [L: split H, END]   H: nop d   <body>   loop d, L, END   [L: split H, END]   END:
// (the split before H for x*, after the loop instruction for x+), where d is the loop's
// nesting depth among unbounded loops (1 for the outermost).
//
// Empty iterations. A backtracking matcher leaves a loop, instead of iterating again, after
// an iteration that matched the empty string. The VM follows the same rule: while it walks an
// epsilon closure, each path carries the depth of the outermost loop it entered (through its
// head H) within this closure, 0 if none. kLoop leaves the loop when that state is non-zero,
// since no text was consumed since H, and otherwise starts another iteration. Because the
// future of a path depends on that state, the closure treats (pc, state) as the node visited.
// Threads that wait at a consuming instruction forget the state: consuming text resets it.
#ifndef TOLMARK_REGEX_PROGRAM_H_
#define TOLMARK_REGEX_PROGRAM_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "regex/char_set.h"
#include "regex/prefilter.h"
#include "regex/required_bytes.h"
#include "regex/start_anchor.h"

namespace tolmark::regex {

class PatternDfa;  // pattern_dfa.h

enum class Op : std::uint8_t {
  kChar,             // consumes code point x
  kClass,            // consumes one code point of classes[x]
  kMatch,            // a match ends here
  kJmp,              // continue at x
  kSplit,            // continue at x, then (lower priority) at y
  kNop,              // head of a loop of depth x: an iteration starts; continue at pc + 1
  kLoop,             // end of an iteration of the loop of depth x: leave to z or repeat at y
  kWordBoundary,     // \b
  kNotWordBoundary,  // \B
};

struct Inst {
  Op op = Op::kNop;
  std::uint32_t x = 0;  // see Op
  std::uint32_t y = 0;
  std::uint32_t z = 0;
};

// One bracket class (or \d, `.`, a case-folded literal ...) in a form quick to test.
struct ClassMatcher {
  std::uint64_t ascii[2] = {0, 0};   // bit c set for members c < 128
  std::vector<CharSet::Range> high;  // members >= 128, sorted
  bool matches(char32_t c) const {
    if (c < 128) return (ascii[c >> 6] >> (c & 63)) & 1;
    return matches_high(c);
  }
  bool matches_high(char32_t c) const;
};

struct Program {
  std::string pattern;                     // the source text, as given
  std::vector<Inst> insts;                 // insts[0] is the start
  std::vector<ClassMatcher> classes;       // indexed by kClass's x
  Prefilter prefilter;                     // where a match can start / what it must contain
  std::uint32_t max_loop_depth = 0;        // deepest nesting of unbounded loops
  std::optional<ByteSet> required_bytes;   // every match holds one of these; nullopt: none known
  std::vector<StartAnchor> start_anchors;  // where a match may begin, by bytes it holds
  // Tells whether a search can succeed before the VM runs; built by Regex::compile (a program
  // made without it is searched by the VM alone).
  std::shared_ptr<PatternDfa> dfa;
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_PROGRAM_H_
