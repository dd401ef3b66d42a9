// The per-thread store of DFA caches; see thread_caches.h.
#include "regex/thread_caches.h"

#ifdef _WIN32
#include <windows.h>

#include <cstdlib>
#endif

#include <atomic>

namespace tolmark::regex {

#ifdef _WIN32
namespace {
// Runs as the slot's destructor callback when a thread or fiber that set a value ends, and is the
// only place the Windows store is deleted.
void WINAPI free_thread_caches(void* caches) { delete static_cast<ThreadCaches*>(caches); }
}  // namespace

ThreadCaches& thread_caches() {
  // A function-local static, so the slot is allocated once per process and shared by every thread;
  // running out of slots aborts rather than returning a store.
  static const DWORD slot = FlsAlloc(free_thread_caches);
  if (slot == FLS_OUT_OF_INDEXES) std::abort();
  auto* caches = static_cast<ThreadCaches*>(FlsGetValue(slot));
  // A thread's first call finds no value in the slot and makes its store here.
  if (caches == nullptr) {
    caches = new ThreadCaches;
    if (!FlsSetValue(slot, caches)) std::abort();
  }
  return *caches;
}
#else
ThreadCaches& thread_caches() {
  thread_local ThreadCaches caches;
  return caches;
}
#endif

std::uint64_t next_program_id() {
  static std::atomic<std::uint64_t> counter{0};
  // Pre-increment, so the first id handed out is 1.
  return ++counter;
}

DfaCache& thread_pattern_cache(const std::shared_ptr<DfaStore>& store) {
  ThreadCaches& all = thread_caches();
  const DfaCache::Mode mode = store->mode();
  const std::uint64_t id = store->set_id();
  auto& caches = mode == DfaCache::Mode::kAnchored   ? all.anchored_patterns
                 : mode == DfaCache::Mode::kFirstEnd ? all.first_end_patterns
                                                     : all.patterns;
  if (auto it = caches.find(id); it != caches.end()) return *it->second;
  // When the map is full, this erases whichever entry the hash map lists first, which need not be
  // the oldest. A reference returned by an earlier call can be destroyed by a later call that
  // evicts its entry.
  if (caches.size() >= kThreadPatternCaches) caches.erase(caches.begin());
  auto cache = std::make_unique<DfaCache>(store);
  // The reference is taken before the pointer moves into the map. The DfaCache itself does not
  // move, so the reference stays valid.
  DfaCache& result = *cache;
  caches.emplace(id, std::move(cache));
  return result;
}

}  // namespace tolmark::regex
