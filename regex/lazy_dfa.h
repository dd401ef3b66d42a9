// The lazy DFA of a RegexSet: decides, line by line, whether any pattern matches, in one pass
// over the text. States are built on first use and kept in a bounded store shared by every
// thread that searches with them (DfaStore, dfa_store.h), which is cleared when full and
// refilled as the searches go on; each thread walks it with a DfaCache of its own. Private to
// regex/.
//
// A state is the set of instructions that the Pike VM's live threads would wait at (before
// their epsilon closure is taken) plus one bit: whether the unit before the position is a word
// character. The closure waits until the next unit is known, because \b and \B depend on it;
// the transition on a unit class (which fixes whether that unit is a word character) takes
// the closure, with every pattern's start added (the search is unanchored), and steps every
// waiting instruction that accepts the class. A closure that reaches a match instruction means
// the line matches; the walk then jumps to the next line. The closure is the Pike VM's, loop
// states included, so the instructions reached are exactly those of the VM's threads, and a
// line matches here exactly when Regex::find of some pattern finds a match in it.
//
// ASCII units go through the fast loop, one table load and one transition load per byte;
// line feeds, carriage returns and non-ASCII bytes leave it (non-ASCII units are decoded and
// classed, invalid ones take the invalid unit's class). When every pattern begins with a
// literal, the walk skips from the start state to the next place one of them may begin
// (PairSearch); else, when every pattern has a start anchor, to a little before the next
// bytes its matches hold (StartSearch). The threads that would have started in the skipped
// text could never match. Text dense with such places is stepped through in stretches that
// grow while it stays dense, since stopping at every start state would cost more than it
// saves. Otherwise, when every match must hold one of a few bytes (SetProgram::line_filter),
// the walk goes from a line start straight to the start of the next line that holds one.
//
// The same states also answer, for a single pattern, whether a search from some position can
// succeed at all (has_match), before the Pike VM looks for the exact bounds.
#ifndef TOLMARK_REGEX_LAZY_DFA_H_
#define TOLMARK_REGEX_LAZY_DFA_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/dfa_store.h"
#include "regex/set_program.h"

namespace tolmark::regex {

struct LineSpan {
  std::size_t begin = 0;  // offset of the line in the text
  std::size_t end = 0;    // end of the line (its line feed, or the carriage return before it)
  std::size_t next = 0;   // where the next line begins
};

// One thread's searcher over a lazy DFA whose states live in a DfaStore (dfa_store.h), which
// any number of searchers share: each transition is built once, by whichever searcher needs it
// first. The searcher keeps what is its own: the closure's scratch and the walk's position.
class DfaCache {
 public:
  using Mode = DfaMode;
  static constexpr std::size_t kMaxMaskPatterns = 64;

  // A searcher over `store`'s states.
  explicit DfaCache(std::shared_ptr<DfaStore> store);

  std::uint64_t set_id() const { return store_->set_id(); }

  // The first line at or after `from` (a line start) in which some pattern matches.
  // `resume`: the call goes on with the walk of the previous call over the same text, from
  // where that call's line ended (what the walk learnt about the text stays true).
  bool next_matching_line(std::string_view text, std::size_t from, LineSpan* line, bool resume);

  // Whether some pattern has a match in `text` that begins at or after `from` (a unit
  // boundary), the whole text being one line: a line feed is a character like any other, and
  // \b at `from` sees the unit before it.
  bool has_match(std::string_view text, std::size_t from);

  // Anchored caches only: whether some pattern has a match in `text` that begins exactly at
  // `at` (a unit boundary), the whole text being one line. Stops after `*budget` units
  // (returning nullopt) and takes the units it stepped from `*budget`.
  std::optional<bool> anchored_match(std::string_view text, std::size_t at, std::size_t* budget);

  // kFirstEnd caches of one pattern only: where the match that the Pike VM prefers among those
  // that begin exactly at `at` (a unit boundary) ends, the whole text being one line; nullopt
  // when none begins there. A state here is the list of instructions the VM's threads wait at
  // in the VM's order of priority (not a set): a step drops every thread after one that
  // reaches the match instruction, as the VM does, and the last step that meets one gives the
  // end. So no thread need run: a table load per unit instead of a closure per thread.
  std::optional<std::size_t> preferred_end(std::string_view text, std::size_t at);

  // kPatterns caches only: bit i is set when pattern i has a match in `text` that begins at
  // or after `from` (a unit boundary), the whole text being one line. A state then also holds
  // the patterns matched on the way to it; their threads are dropped, so the walk ends as soon
  // as every pattern has matched.
  std::uint64_t matching_patterns(std::string_view text, std::size_t from);

  // Times the shared store was cleared because it was full (for tests and tuning).
  std::size_t resets() const { return store_->resets(); }

 private:
  static constexpr std::int32_t kUnknown = kDfaUnknown;
  static constexpr std::int32_t kMatch = kDfaMatch;
  static constexpr std::int32_t kDead = kDfaDead;
  using State = DfaState;

  // Steps state `*state` over text with non-ASCII characters from `p`; returns where it
  // stopped (see lazy_dfa.cc).
  std::size_t run_mixed(const unsigned char* d, std::size_t n, std::size_t p, std::int32_t* state,
                        std::int32_t limit);
  // Steps `*state` over the text from `p` as far as the fast loops go (built transitions on
  // ASCII bytes, then on the units run_mixed takes), stopping before any transition to a row
  // below `limit` (the special entries are all below 0); returns where it stopped.
  std::size_t run(const unsigned char* d, std::size_t n, std::size_t p, std::int32_t* state,
                  std::int32_t limit);
  // run() for a line walk: stops before a return to a start state when the set skips, except
  // within a dense stretch (place_start).
  std::size_t run_walk(const unsigned char* d, std::size_t n, std::size_t p, std::int32_t* state);
  // From a start state at `*p`: moves `*p` to the next place a match may begin (setting
  // `*prev_word` for it) when the set skips; false when there is none. `lines`: a line walk,
  // in which no match holds a line feed.
  bool place_start(std::string_view text, std::size_t* p, bool* prev_word, bool lines);
  bool is_start_row(std::int32_t row) const { return row >= 0 && row < start_limit_; }
  // The transition of `state` on the unit at `p` (of `*size` bytes), decided by hand: a line
  // end, a unit the fast loops leave, or a transition not built yet (computed then).
  std::int32_t step_by_hand(std::string_view text, std::size_t p, std::int32_t state,
                            std::size_t* size);
  std::int32_t start_row(bool prev_word) {
    const std::int32_t row = table_->start_row(prev_word);
    return row != kUnknown ? row : start_row_by_hand(prev_word);
  }
  // start_row() the first time in the store's current table: adds the start state.
  std::int32_t start_row_by_hand(bool prev_word);
  // Under the store's mutex: moves to the store's current table. The table left stays alive
  // in left_ until the next move, so that the caller may still read the state it took from
  // it, and tell by the address of its states whether the store was cleared since, without
  // a reference count of its own (a count that both threads change at every transition they
  // build is a cache line passed between the processors each time).
  void adopt_current();
  // Fills key_ with the index key of the state (pcs, prev_word, matched) and its hash, before
  // the store's mutex is taken.
  void make_key(const std::vector<std::uint32_t>& pcs, bool prev_word, std::uint64_t matched);
  // Under the store's mutex, the searcher on the current table: the row of the state (pcs,
  // prev_word, matched) whose key make_key made, added if new; the store clears first when
  // full (then `*cleared` is set).
  std::int32_t row_of(const std::vector<std::uint32_t>& pcs, bool prev_word, bool* cleared,
                      std::uint64_t matched = 0);
  // Computes (and, unless the store was cleared meanwhile, stores) the transition; for
  // kFirstEnd sets match_before_ too.
  std::int32_t transition(std::int32_t row, std::uint32_t cls);
  // Whether the line matches if it ends at the state's position; for kPatterns sets
  // matched_at_end_ too.
  bool ends_in_match(std::int32_t row) {
    const std::size_t index = static_cast<std::size_t>(row) / stride_;
    const int flag = table_->end_flag(index);
    if (flag < 0) return ends_in_match_by_hand(row);
    if (mode_ == Mode::kPatterns) matched_at_end_ = table_->patterns_at_end(index);
    return flag != 0;
  }
  // ends_in_match() the first time for the state: computes and stores it.
  bool ends_in_match_by_hand(std::int32_t row);
  // The epsilon closure of the state's instructions and every start, under `boundary`
  // (whether \b holds here). Fills waiting_ with the consuming instructions reached and
  // returns true if a match instruction is reached.
  bool closure(const State& state, bool boundary);
  void walk(std::uint32_t pc, bool boundary);
  // Line walks: adds what every pattern's start reaches under `boundary` to the closure.
  void add_start_closure(bool boundary);
  bool visit(std::uint32_t pc, std::uint32_t loop_state);
  // Forgets every mark of visit().
  void next_generation();

  const std::shared_ptr<DfaStore> store_;
  // The table this searcher walks: the store's current one, or one the store replaced since
  // (still right for every entry it holds). Changed under the store's mutex only.
  std::shared_ptr<DfaTable> table_;
  std::shared_ptr<DfaTable> left_;  // the table before table_ (adopt_current)
  const SetProgram& program_;
  const std::size_t stride_;  // columns per row: the classes and the by-hand column
  const Mode mode_;
  std::uint64_t all_patterns_ = 0;  // kPatterns: the bits of every pattern

  // kLines caches of sets that skip: the start states are rows 0 and stride_ (clear()), and a
  // transition below this limit returns to one. 0 otherwise.
  const std::int32_t start_limit_;
  // What a line walk has learnt about its text (kept over resumed calls).
  struct Walk {
    const char* text = nullptr;
    std::size_t size = 0;
    std::size_t from = 0;
    StartSearch::Cursor cursor;
    std::size_t search_after = 0;    // a dense stretch: no search before this position
    std::size_t mean_skip_8 = 8192;  // 8 times the mean of the recent searches' skips
    std::size_t stretch = 256;       // the next dense stretch
  };
  Walk walk_;

  // kFirstEnd: whether a match ends before the unit of the last transition() (a thread that
  // waits at the match instruction comes first among those still alive).
  bool match_before_ = false;
  // kPatterns: the patterns matched if the line ends at the state of the last ends_in_match().
  std::uint64_t matched_at_end_ = 0;

  // Closure scratch.
  std::vector<std::uint32_t> visited_;  // (pc, loop state) -> generation
  std::uint32_t generation_ = 0;
  struct Branch {
    std::uint32_t pc;
    std::uint32_t state;
  };
  std::vector<Branch> stack_;
  std::vector<std::uint32_t> waiting_;
  bool matched_ = false;
  std::uint64_t matched_patterns_ = 0;  // kPatterns: the patterns whose match the closure reached
  std::uint64_t skipped_patterns_ = 0;  // kPatterns: the patterns whose threads are dropped
  std::vector<std::uint32_t> next_pcs_;

  // Line walks: the consuming instructions the starts reach, per boundary (add_start_closure).
  struct StartClosure {
    bool known = false;
    bool matched = false;
    std::vector<std::uint32_t> waiting;
  };
  StartClosure start_closure_[2];
  DfaStateKey key_;
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_LAZY_DFA_H_
