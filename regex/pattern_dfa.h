// A pattern's own lazy DFAs, which find where the leftmost match begins and where it ends, so
// that the Pike VM runs only where they cannot. Private to regex/.
//
// Most searches of a scan find nothing: a rule whose first characters are common (a digit, a
// letter) has candidates on nearly every line, and the Pike VM would start threads at each
// one only to see them die. Two DFAs over this one pattern (lazy_dfa.h) do that work at about
// a table load per byte instead:
//   - unanchored, it answers in one pass whether any match begins at or after a position;
//   - anchored, it answers whether a match begins exactly at a position. The leftmost match
//     begins at the first candidate where one does (leftmost-first semantics take the leftmost
//     start first, then the preferred match from there).
// A third, whose states are the VM's threads in their order of priority, then finds where the
// match the pattern prefers from that start ends; the Pike VM runs only where no DFA can be
// built. The DFAs' closures are the Pike VM's, so their answers are exactly its answers.
//
// Linear time is kept: the anchored runs together may step at most a fixed multiple of the
// remaining text; past that the finder gives up and the Pike VM searches as it always did.
// The DFAs' programs are built on the first search (compiling a pattern stays cheap); their
// states live in stores here, shared by every thread, and each thread reaches them through
// searchers of its own (thread_caches.h).
#ifndef TOLMARK_REGEX_PATTERN_DFA_H_
#define TOLMARK_REGEX_PATTERN_DFA_H_

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "regex/dfa_store.h"
#include "regex/prefilter.h"
#include "regex/program.h"
#include "regex/set_program.h"

namespace tolmark::regex {

class PatternDfa {
 public:
  enum class Start {
    kNone,     // no match begins at or after the position
    kFound,    // the leftmost match begins at *start
    kUnknown,  // no DFA for this pattern, or the budget ran out: ask the Pike VM
  };

  // Where the leftmost match of `program` (which owns this) that begins at or after
  // `candidate` begins. `candidate` is the prefilter's first candidate, found with `cursor`.
  Start leftmost_start(const Program& program, std::string_view text, std::size_t candidate,
                       Prefilter::Cursor cursor, std::size_t* start);

  // Where the match that the Pike VM prefers among those beginning at `start` ends, by a third
  // DFA whose states keep the VM's order of priority (DfaCache::preferred_end); nullopt when no
  // DFA can be built or no match begins there.
  std::optional<std::size_t> preferred_end(const Program& program, std::string_view text,
                                           std::size_t start);

 private:
  const SetProgram* set(const Program& program);

  std::once_flag built_;
  std::unique_ptr<const SetProgram> set_;  // null when no DFA can be built
  // The states of the three DFAs (by DfaMode: kLines, kAnchored, kFirstEnd), made with set_.
  std::shared_ptr<DfaStore> lines_;
  std::shared_ptr<DfaStore> anchored_;
  std::shared_ptr<DfaStore> first_end_;
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_PATTERN_DFA_H_
