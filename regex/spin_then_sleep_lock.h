// A lock for sections of a few hundred nanoseconds that threads often want at the same time
// (a DfaStore adding a state): a thread that finds it taken tries again for a little while
// before it sleeps, since the holder is usually done sooner than a sleep and a wake-up (two
// system calls and a context switch) would take. A plain mutex sleeps at once: on the threads'
// first pass over a corpus, when both build states, that was some thousands of sleeps a run.
// The sleeping is std::mutex's own (std::atomic::wait, tried first, hung under MinGW-w64).
// Private to regex/.
#ifndef TOLMARK_REGEX_SPIN_THEN_SLEEP_LOCK_H_
#define TOLMARK_REGEX_SPIN_THEN_SLEEP_LOCK_H_

#include <mutex>

namespace tolmark::regex {

class SpinThenSleepLock {
 public:
  void lock() {
    for (int i = 0; i < kTries; ++i) {
      if (mutex_.try_lock()) return;
      pause();
    }
    mutex_.lock();
  }
  void unlock() { mutex_.unlock(); }

 private:
  // About a microsecond or two of trying on current x86 processors.
  static constexpr int kTries = 64;

  static void pause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }

  std::mutex mutex_;
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_SPIN_THEN_SLEEP_LOCK_H_
