// The states and transitions of one lazy DFA, shared by every thread that searches with it, so
// that a state (and a transition) is built once per process rather than once per thread.
// Private to regex/.
//
// Each searching thread has its own DfaCache (lazy_dfa.h): its closure scratch and the walk's
// position. The store holds what they build:
//   - DfaStates: the states themselves (their waiting instructions) and the index that interns
//     them, changed under the store's mutex only. A state never changes once added, so a
//     searcher that holds its row reads it with no lock (DfaTable::state).
//   - DfaTable: the transitions, one row of entries per state, read by the search loops with
//     no lock. A table never grows in place: its capacity is fixed, and when its rows are all
//     taken a table twice as large, a copy with the same row numbers, replaces it as the
//     store's current one. A thread that still walks the old table keeps it alive (shared_ptr)
//     and reads entries that stay true; it moves to the current table the next time it takes
//     the mutex. Entries (and end flags) are written under the mutex only, each once, by a
//     release store made after what it leads to is complete (the row it names, filled with
//     unknown entries, and that row's state), and read by acquire loads (plain loads on x86).
//   - Clearing, when the states outgrow the store's byte bound, makes new DfaStates and a new
//     table and leaves the old ones to the threads still walking them: a thread that needs a
//     transition its old table lacks computes it from the old states it still holds, then
//     goes on from the row of the result in the current table, as it would after a clear of
//     its own. No thread waits for another to leave the old table.
// So the memory held is the store's bound plus the replaced tables that searchers still hold
// (each keeps the table it walks and the one before it).
#ifndef TOLMARK_REGEX_DFA_STORE_H_
#define TOLMARK_REGEX_DFA_STORE_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "regex/set_program.h"
#include "regex/spin_then_sleep_lock.h"

namespace tolmark::regex {

enum class DfaMode {
  kLines,     // next_matching_line and has_match: stop at the first match of any pattern
  kAnchored,  // anchored_match: only matches that begin where the walk begins
  kPatterns,  // matching_patterns: which patterns match (at most kMaxMaskPatterns)
  kFirstEnd,  // preferred_end: where the match the Pike VM prefers ends (one pattern)
};

// Transition entries: >= 0 the next state's row offset, else one of these.
inline constexpr std::int32_t kDfaUnknown = -1;
inline constexpr std::int32_t kDfaMatch = -2;
inline constexpr std::int32_t kDfaDead = -3;  // anchored: no thread is left
// kFirstEnd: a transition before whose unit a match ends carries this bit (a row offset never
// reaches it); kDfaDead then becomes kDfaDeadAfterMatch.
inline constexpr std::int32_t kDfaMatchBefore = std::int32_t{1} << 30;
inline constexpr std::int32_t kDfaDeadAfterMatch = -4;

struct DfaState {
  std::vector<std::uint32_t> pcs;  // the waiting instructions
  bool prev_word = false;
  std::uint64_t matched = 0;  // kPatterns: the patterns matched before this state
};

// A state's index key (its instructions, its bit, its patterns) with the key's hash, which the
// searcher computes before it takes the store's mutex.
struct DfaStateKey {
  std::string bytes;
  std::size_t hash = 0;
  bool operator==(const DfaStateKey& other) const { return bytes == other.bytes; }
};
struct DfaStateKeyHash {
  std::size_t operator()(const DfaStateKey& key) const { return key.hash; }
};

// The states of one filling of the store, between two clears. Guarded by DfaStore::mutex.
struct DfaStates {
  std::vector<std::unique_ptr<const DfaState>> states;                   // by row / stride
  std::unordered_map<DfaStateKey, std::int32_t, DfaStateKeyHash> index;  // -> row
  std::size_t bytes = 0;  // what the states and the index take, roughly
};

// The transitions of the states of `states`, for as many rows as its capacity holds. Entries
// and flags are read with no lock: only through the atomic accessors below.
struct DfaTable {
  std::shared_ptr<DfaStates> states;
  std::size_t capacity_rows = 0;
  std::unique_ptr<std::int32_t[]> entries;  // capacity_rows rows of `stride` entries
  // Per state (row / stride): the state, set before its row is first published.
  std::unique_ptr<const DfaState*[]> states_by_row;
  // Per state: whether the line matches if it ends there (-1 not known yet, 0, 1), and for
  // kPatterns which patterns have matched then (written before the flag).
  std::unique_ptr<std::int8_t[]> ends;
  std::unique_ptr<std::uint64_t[]> matched_at_end;
  std::int32_t start_rows[2] = {kDfaUnknown, kDfaUnknown};  // by the unit before: word or not

  // The state of row offset `index` * stride, a row the caller learnt from this table or one
  // with the same states (by an acquire load, or under the mutex).
  const DfaState& state(std::size_t index) const { return *states_by_row[index]; }
  std::int32_t entry(std::size_t i) const {
    return std::atomic_ref<std::int32_t>(entries[i]).load(std::memory_order_acquire);
  }
  void set_entry(std::size_t i, std::int32_t value) {
    std::atomic_ref<std::int32_t>(entries[i]).store(value, std::memory_order_release);
  }
  // -1 while not known, else whether the line matches if it ends at the state of `row`.
  int end_flag(std::size_t state) const {
    return std::atomic_ref<std::int8_t>(ends[state]).load(std::memory_order_acquire);
  }
  // Read only after end_flag() gave 0 or 1.
  std::uint64_t patterns_at_end(std::size_t state) const {
    return std::atomic_ref<std::uint64_t>(matched_at_end[state]).load(std::memory_order_relaxed);
  }
  void set_end(std::size_t state, bool match, std::uint64_t patterns) {
    std::atomic_ref<std::uint64_t>(matched_at_end[state])
        .store(patterns, std::memory_order_relaxed);
    std::atomic_ref<std::int8_t>(ends[state]).store(match ? 1 : 0, std::memory_order_release);
  }
  std::int32_t start_row(bool prev_word) {
    return std::atomic_ref<std::int32_t>(start_rows[prev_word ? 1 : 0])
        .load(std::memory_order_acquire);
  }
  void set_start_row(bool prev_word, std::int32_t row) {
    std::atomic_ref<std::int32_t>(start_rows[prev_word ? 1 : 0])
        .store(row, std::memory_order_release);
  }
};

class DfaStore {
 public:
  DfaStore(const SetProgram& program, std::uint64_t set_id, std::size_t max_bytes, DfaMode mode);

  const SetProgram& program() const { return program_; }
  std::uint64_t set_id() const { return set_id_; }
  DfaMode mode() const { return mode_; }
  std::size_t stride() const { return stride_; }

  // Guards the states, the choice of the current table and every write to a table.
  SpinThenSleepLock& mutex() { return mutex_; }

  // The table new states go to. Under the mutex.
  const std::shared_ptr<DfaTable>& current() const { return current_; }

  // Under the mutex: the row, in the current table, of the state (pcs, prev_word, matched)
  // whose index key is `key`, added if new. Makes room first when the current table is full:
  // a larger copy (rows kept), or, past the byte bound, a clear (then `*cleared` is set and
  // every row held before is gone).
  std::int32_t intern(const DfaStateKey& key, const std::vector<std::uint32_t>& pcs, bool prev_word,
                      std::uint64_t matched, bool* cleared);

  // Times the store was cleared because it was full (for tests and tuning).
  std::size_t resets() const { return resets_.load(std::memory_order_relaxed); }

 private:
  // Under the mutex: starts afresh with no state but the line walks' two start states.
  void clear();
  // Under the mutex: replaces the current table by a copy with twice the rows.
  void grow();
  std::int32_t add_row(const DfaStateKey& key, const std::vector<std::uint32_t>& pcs,
                       bool prev_word, std::uint64_t matched);

  const SetProgram& program_;
  const std::uint64_t set_id_;
  const std::size_t max_bytes_;
  const std::size_t stride_;  // columns per row: the classes and the by-hand column
  const DfaMode mode_;

  SpinThenSleepLock mutex_;
  std::shared_ptr<DfaTable> current_;
  std::atomic<std::size_t> resets_{0};
};

// The stores of one owner's programs (a RegexSet and its parts), found by program, mode and
// byte bound: searchers with the same bound share one store, and a searcher given a bound of
// its own (a test's tiny one) gets a store of that bound. Thread-safe; asked only when a
// searcher is made, not per search.
class DfaStoreShelf {
 public:
  std::shared_ptr<DfaStore> get(const SetProgram& program, DfaMode mode, std::size_t max_bytes);

 private:
  struct Entry {
    std::uint64_t set_id;
    DfaMode mode;
    std::size_t max_bytes;
    std::shared_ptr<DfaStore> store;
  };
  std::mutex mutex_;
  std::vector<Entry> entries_;
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_DFA_STORE_H_
