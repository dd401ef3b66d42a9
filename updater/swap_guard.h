// Keeps the end of the process from cutting a swap in half. A swap runs on a worker thread; when
// the main routine ends the process at once (a fatal fault such as a closed standard output, or
// help), an exit between the swap's renames would leave the previous build under its temporary
// name and no backup (on Windows: nothing at the executable's path). So each swap registers
// itself here, and whoever ends the process first calls settle_swaps(), which lets no new swap
// begin and waits, for a bounded time, for those in flight to finish or roll back.
// Tested by tests/updater/swap_guard_test.cc and, with a real exit, by
// tests/updater/self_update_test.cc.
#ifndef TOLMARK_UPDATER_SWAP_GUARD_H_
#define TOLMARK_UPDATER_SWAP_GUARD_H_

#include <chrono>

namespace tolmark::updater {

// How long the end of the process waits for a swap in flight. A swap writes and flushes at most
// 150 MiB and renames twice; past this bound the process ends anyway.
inline constexpr std::chrono::seconds kSwapSettleBound{60};

// One swap in flight, for as long as the object lives. Not admitted once settle_swaps() began:
// the swap must then not start.
class SwapInFlight {
 public:
  SwapInFlight();
  ~SwapInFlight();
  SwapInFlight(const SwapInFlight&) = delete;
  SwapInFlight& operator=(const SwapInFlight&) = delete;
  bool admitted() const { return admitted_; }

 private:
  bool admitted_;
};

// Stops new swaps from starting and waits until none is in flight or `bound` has passed; true
// when none is left. Safe from any thread, any number of times.
bool settle_swaps(std::chrono::milliseconds bound = kSwapSettleBound);

// Whether settle_swaps() has begun in this process.
bool swaps_settling();

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_SWAP_GUARD_H_
