// A lock for sections of a few hundred nanoseconds that threads often want at the same time
// (a DfaStore adding a state): a thread that finds it taken spins a little before it sleeps,
// since the holder is usually done sooner than a sleep and a wake-up (two system calls and a
// context switch) would take. A plain mutex sleeps at once: on the threads' first pass over a
// corpus, when both build states, that was some thousands of sleeps a run. Private to regex/.
//
// The sleeping half is the three-state lock of Drepper's "Futexes Are Tricky" (0 free, 1 held,
// 2 held with sleepers), on std::atomic::wait, which is a futex on Linux.
#ifndef TOLMARK_REGEX_SPIN_THEN_SLEEP_LOCK_H_
#define TOLMARK_REGEX_SPIN_THEN_SLEEP_LOCK_H_

#include <atomic>

namespace tolmark::regex {

class SpinThenSleepLock {
 public:
  void lock() {
    for (int i = 0; i < kSpins; ++i) {
      // Read before trying, so that spinning does not take the line from the holder.
      if (state_.load(std::memory_order_relaxed) == 0) {
        int expected = 0;
        if (state_.compare_exchange_weak(expected, 1, std::memory_order_acquire,
                                         std::memory_order_relaxed)) {
          return;
        }
      }
      pause();
    }
    while (state_.exchange(2, std::memory_order_acquire) != 0) state_.wait(2);
  }

  void unlock() {
    if (state_.exchange(0, std::memory_order_release) == 2) state_.notify_one();
  }

 private:
  // About a microsecond or two of spinning on current x86 processors.
  static constexpr int kSpins = 64;

  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  std::atomic<int> state_{0};
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_SPIN_THEN_SLEEP_LOCK_H_
