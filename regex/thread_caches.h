// What a thread keeps between searches: its searchers over the lazy-DFA states of the sets
// and of the single patterns it searched lately (the states themselves are shared by every
// thread: dfa_store.h), so that a search goes on where the walk and the closure scratch of the
// searches before it left off, and the Pike VM's working memory. Private to regex/.
//
// Each cache is tied to its program by a number that no other program of the process ever
// gets (next_program_id), so a program that dies and a new one at the same address never share
// states. The sets' caches are few and large (kThreadSetCaches, the oldest dropped); the
// patterns' caches are many and small (kThreadPatternCaches of each kind, one dropped for each
// new one once full: enough for every rule of a large rule file, so that a scan that cycles
// through its rules line after line does not rebuild their states again and again).
//
// On Windows the store lives in a fiber-local slot whose callback frees it, not in a
// thread_local object: MinGW-w64 runs a thread_local destructor after the thread's emulated TLS
// block is freed, which crashes every worker thread as it ends.
#ifndef TOLMARK_REGEX_THREAD_CACHES_H_
#define TOLMARK_REGEX_THREAD_CACHES_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "regex/lazy_dfa.h"
#include "regex/pike_vm.h"
#include "regex/regex_set.h"

namespace tolmark::regex {

inline constexpr std::size_t kThreadSetCaches = 4;
inline constexpr std::size_t kThreadPatternCaches = 256;
// One pattern's states rarely take more than a few KiB; the bound (one per pattern and kind,
// for all threads) only stops a pathological pattern from growing its states without end.
inline constexpr std::size_t kPatternCacheBytes = std::size_t{256} << 10;

struct ThreadCaches {
  std::vector<std::pair<std::uint64_t, RegexSet::Scratch>> sets;  // most recently added last
  std::unordered_map<std::uint64_t, std::unique_ptr<DfaCache>> patterns;
  std::unordered_map<std::uint64_t, std::unique_ptr<DfaCache>> anchored_patterns;
  std::unordered_map<std::uint64_t, std::unique_ptr<DfaCache>> first_end_patterns;
  PikeScratch pike;
};

// The calling thread's store.
ThreadCaches& thread_caches();

// A number no other program of this process gets.
std::uint64_t next_program_id();

// The calling thread's searcher over `store`, the states of a single-pattern program in one of
// its modes, made on first use.
DfaCache& thread_pattern_cache(const std::shared_ptr<DfaStore>& store);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_THREAD_CACHES_H_
