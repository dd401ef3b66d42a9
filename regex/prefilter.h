// Prefilter: cheap tests that let a search skip text where no match can start.
//
// Invariant: false positives are allowed, false negatives never. next_candidate() may name a
// position where no match starts (the VM then finds nothing there and moves on), but it never
// skips a position where a match starts; may_match() may say yes when there is no match, but
// never no when there is one. This is what keeps searches exact.
//
// Three facts are extracted at compile time:
//  - prefix: bytes every match begins with (e.g. "AKIA" for \bAKIA[0-9A-Z]{16}\b, where the
//    leading \b consumes nothing). Candidates are its occurrences, found with memchr-class
//    search.
//  - first bytes: the set of bytes a match can begin with, from the program's start closure
//    (for (?i)\bunion... that is u, U; a case-folded k adds the Kelvin sign's lead byte).
//  - required: a literal every match contains (e.g. "@" for the e-mail rule, "=" for the
//    tautology rule). If it does not occur at or after the search start there is no match.
// A pattern that can match the empty string gets no prefilter at all.
//
// Immutable after build(); thread-safe. Tested by tests/regex/prefilter_test.cc.
#ifndef TOLMARK_REGEX_PREFILTER_H_
#define TOLMARK_REGEX_PREFILTER_H_

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tolmark::regex {

struct Node;
struct Inst;
struct ClassMatcher;

class Prefilter {
 public:
  static constexpr std::size_t npos = std::string_view::npos;

  static Prefilter build(const Node& root, const std::vector<Inst>& insts,
                         const std::vector<ClassMatcher>& classes);

  // False only if no match can lie at or after `pos`.
  bool may_match(std::string_view text, std::size_t pos) const {
    return required_.empty() || text.find(required_, pos) != npos;
  }
  // Smallest p >= pos at which a match may begin, or npos. `pos` <= text.size().
  std::size_t next_candidate(std::string_view text, std::size_t pos) const;
  // Whether a match may begin at a position whose byte is `byte`.
  bool may_start_with(unsigned char byte) const { return first_byte_[byte]; }
  // Whether a match may begin at the end of the text (only empty matches can).
  bool may_start_at_end() const { return matches_empty_; }

  const std::string& prefix() const { return prefix_; }
  const std::string& required() const { return required_; }
  bool matches_empty() const { return matches_empty_; }
  int first_byte_count() const;

 private:
  std::string prefix_;                  // every match begins with these bytes
  std::string required_;                // every match contains these bytes
  std::array<bool, 256> first_byte_{};  // bytes a match can begin with
  int single_first_byte_ = -1;          // the only such byte, if there is exactly one
  bool matches_empty_ = true;           // the pattern can match the empty string
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_PREFILTER_H_
