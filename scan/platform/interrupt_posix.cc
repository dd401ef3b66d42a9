// SIGINT and SIGTERM through sigaction with SA_RESETHAND (a second signal takes the default
// action) and a self-pipe whose write end never blocks. The handler touches only a lock-free
// atomic and write(2), both safe in a signal handler, and keeps errno as it found it.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "scan/platform/interrupt.h"

namespace tolmark::scan::platform {
namespace {

static_assert(SIGINT == kInterruptSignal && SIGTERM == kTerminateSignal);
static_assert(std::atomic<int>::is_always_lock_free);

std::atomic<int> caught_signal{0};
int self_pipe[2] = {-1, -1};

extern "C" void on_interruption(int number) {
  const int saved_errno = errno;
  int none = 0;
  caught_signal.compare_exchange_strong(none, number);
  const char byte = 1;
  // The pipe is never read, so a full pipe (it cannot be: one byte per signal) changes nothing.
  [[maybe_unused]] const ssize_t written = ::write(self_pipe[1], &byte, 1);
  errno = saved_errno;
}

}  // namespace

void catch_interruptions() {
  if (self_pipe[0] >= 0) return;
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;  // then the default actions stay
  self_pipe[0] = ends[0];
  self_pipe[1] = ends[1];
  struct sigaction action {};
  action.sa_handler = on_interruption;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_RESETHAND;
  ::sigaction(SIGINT, &action, nullptr);
  ::sigaction(SIGTERM, &action, nullptr);
}

int interruption() { return caught_signal.load(std::memory_order_relaxed); }

const char* interruption_name(int signal) {
  return signal == kInterruptSignal ? "SIGINT" : "SIGTERM";
}

int interruption_descriptor() { return self_pipe[0]; }

}  // namespace tolmark::scan::platform
