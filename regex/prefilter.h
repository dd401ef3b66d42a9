// Prefilter: cheap tests that let a search skip text where no match can start.
//
// Invariant: false positives are allowed, false negatives never. next_candidate() may name a
// position where no match starts (the VM then finds nothing there and asks again), but it
// never skips a position where a match starts. This is what keeps searches exact.
//
// Facts extracted at compile time, used in this order:
//  - prefix: bytes every match begins with (e.g. "AKIA" for \bAKIA[0-9A-Z]{16}\b, whose
//    leading \b consumes nothing). Candidates are exactly its occurrences (LiteralSearch).
//  - required (patterns without a prefix): a literal every match contains. If it does not
//    occur at or after the position
//    there is no match. When the pattern is P L R at top level with L the literal and the
//    first byte of L unable to occur in any text P matches (e.g. "@" in the e-mail rule, "="
//    in the tautology rule), a match that starts at or before the first occurrence q of L
//    must start inside the run of P-bytes that ends at q, so everything before that run is
//    skipped: the VM only sees the neighbourhood of each "@".
//  - first bytes and byte pairs: the bytes a match can begin with, and which second bytes can
//    follow each ASCII first byte (from the program's start closure).
//  - a leading \b before a word character: the byte before a candidate must not be an ASCII
//    word character (a non-ASCII byte is let through; the VM decides).
// A pattern that can match the empty string gets no prefilter at all.
//
// Immutable after build(); thread-safe. A search keeps its own Cursor. Tested by
// tests/regex/prefilter_test.cc.
#ifndef TOLMARK_REGEX_PREFILTER_H_
#define TOLMARK_REGEX_PREFILTER_H_

#include <array>
#include <bitset>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "regex/literal_search.h"

namespace tolmark::regex {

struct Node;
struct Inst;
struct ClassMatcher;

class Prefilter {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  // Per-search memory of the last required-literal lookup, so that asking again for positions
  // before that occurrence costs nothing (keeps a search linear).
  struct Cursor {
    std::size_t required_at = npos;  // occurrence of the required literal; npos = none known
    std::size_t run_start = 0;       // first byte of the run that may precede it
    bool searched = false;           // required_at is valid for positions <= required_at
  };

  static Prefilter build(const Node& root, const std::vector<Inst>& insts,
                         const std::vector<ClassMatcher>& classes);

  // Smallest p >= pos at which a match may begin, or npos. `pos` <= text.size() and is a
  // unit boundary.
  std::size_t next_candidate(std::string_view text, std::size_t pos, Cursor& cursor) const;
  // Whether a match may begin at a position whose byte is `byte` (a cheap check used while
  // threads are alive).
  bool may_start_with(unsigned char byte) const { return first_byte_[byte]; }
  // Whether a match may begin at the end of the text (only empty matches can).
  bool may_start_at_end() const { return matches_empty_; }

  // For tests and tuning.
  const std::string& prefix() const { return prefix_.needle(); }
  const std::string& required() const { return required_.needle(); }
  bool skips_to_required() const { return skip_to_required_; }
  bool needs_nonword_before() const { return needs_nonword_before_; }
  bool matches_empty() const { return matches_empty_; }
  int first_byte_count() const;

 private:
  bool pair_allowed(unsigned char first, unsigned char second) const {
    return !pairs_ || (*pairs_)[first * 256u + second];
  }

  LiteralSearch prefix_;                             // every match begins with this
  LiteralSearch required_;                           // every match contains this
  bool skip_to_required_ = false;                    // the run rule above holds for required_
  std::array<bool, 256> before_required_{};          // bytes the part before required_ can match
  std::array<bool, 256> first_byte_{};               // bytes a match can begin with
  std::shared_ptr<const std::bitset<65536>> pairs_;  // (first, second) byte pairs; null = any
  bool needs_nonword_before_ = false;                // every match starts with \b + word character
  bool matches_empty_ = true;                        // the pattern can match the empty string
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_PREFILTER_H_
