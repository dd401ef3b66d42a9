/*
 * One process-wide count of swaps in flight, guarded by one mutex: each SwapInFlight raises it on
 * construction and lowers it on destruction, and settle_swaps closes admission and waits on the
 * condition variable for the count to reach zero.
 */
#include "updater/swap_guard.h"

#include <condition_variable>
#include <mutex>

namespace tolmark::updater {
namespace {

struct SwapState {
  std::mutex mu;
  std::condition_variable settled;
  int in_flight = 0;
  bool settling = false;
};

// Never destroyed: a worker thread may still use it while the process ends.
SwapState& state() {
  static SwapState* const swaps = new SwapState();
  return *swaps;
}

}  // namespace

SwapInFlight::SwapInFlight() {
  SwapState& swaps = state();
  std::lock_guard<std::mutex> lock(swaps.mu);
  // Tested and counted under the same lock that settle_swaps sets settling under, so no swap is
  // admitted after settling begins.
  admitted_ = !swaps.settling;
  if (admitted_) ++swaps.in_flight;
}

SwapInFlight::~SwapInFlight() {
  if (!admitted_) return;
  SwapState& swaps = state();
  std::lock_guard<std::mutex> lock(swaps.mu);
  --swaps.in_flight;
  swaps.settled.notify_all();
}

bool settle_swaps(std::chrono::milliseconds bound) {
  SwapState& swaps = state();
  std::unique_lock<std::mutex> lock(swaps.mu);
  swaps.settling = true;
  // settling stays true even after a timeout, so later swaps stay refused.
  return swaps.settled.wait_for(lock, bound, [&swaps] { return swaps.in_flight == 0; });
}

bool swaps_settling() {
  SwapState& swaps = state();
  std::lock_guard<std::mutex> lock(swaps.mu);
  return swaps.settling;
}

}  // namespace tolmark::updater
