// What a thread keeps between searches: the lazy-DFA states of the sets and of the single
// patterns it searched lately, so that a search goes on with the states the searches before
// it built instead of building them again, and the Pike VM's working memory. Private to
// regex/.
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
// One pattern's states rarely take more than a few KiB; the bound only stops a pathological
// pattern from growing its cache without end.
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

// The calling thread's cache for the single-pattern program `program` (anchored or not),
// made on first use.
DfaCache& thread_pattern_cache(const SetProgram& program, DfaCache::Mode mode);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_THREAD_CACHES_H_
