// Ctrl+C and Ctrl+Break through SetConsoleCtrlHandler. Windows runs the handler on a thread of
// its own, so a flag is all it sets. The first event of each kind is handled; a later one is
// passed on to the default handler, which ends the process. Closing the console, logging off
// and shutting down are passed on at once: Windows ends the process after them anyway.
#include <windows.h>

#include <atomic>

#include "scan/platform/interrupt.h"

namespace tolmark::scan::platform {
namespace {

std::atomic<int> caught_signal{0};
std::atomic<bool> seen_ctrl_c{false};
std::atomic<bool> seen_ctrl_break{false};

BOOL WINAPI on_console_event(DWORD event) {
  std::atomic<bool>* seen = event == CTRL_C_EVENT       ? &seen_ctrl_c
                            : event == CTRL_BREAK_EVENT ? &seen_ctrl_break
                                                        : nullptr;
  if (seen == nullptr || seen->exchange(true)) return FALSE;
  int none = 0;
  caught_signal.compare_exchange_strong(
      none, event == CTRL_C_EVENT ? kInterruptSignal : kTerminateSignal);
  return TRUE;
}

}  // namespace

void catch_interruptions() { SetConsoleCtrlHandler(on_console_event, TRUE); }

int interruption() { return caught_signal.load(std::memory_order_relaxed); }

const char* interruption_name(int signal) {
  return signal == kInterruptSignal ? "Ctrl+C" : "Ctrl+Break";
}

int interruption_descriptor() { return -1; }

}  // namespace tolmark::scan::platform
