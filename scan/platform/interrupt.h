// The user's request to stop a scan: SIGINT (Ctrl+C) or SIGTERM on POSIX; Ctrl+C or Ctrl+Break
// on a Windows console. A caught request only sets a flag and, on POSIX, writes one byte into a
// pipe of our own (the self-pipe): the handler does nothing else, so it is safe whatever the
// threads were doing. The scan polls the flag between inputs; reads of inputs that may block
// (standard input, a FIFO named as a PATH) watch the pipe too (read_some in files.h), so a scan
// waiting on a slow stream stops as soon as the request comes.
//
// Only the first request of each kind is caught: the handler is then reset to the system's
// default, so a second Ctrl+C ends a run that does not stop at once.
//
// Thread-safety: catch_interruptions() is called once, before the threads it concerns start;
// the rest may be called from any thread at any time.
#ifndef TOLMARK_SCAN_PLATFORM_INTERRUPT_H_
#define TOLMARK_SCAN_PLATFORM_INTERRUPT_H_

namespace tolmark::scan::platform {

// The values interruption() returns.
inline constexpr int kInterruptSignal = 2;   // SIGINT; Ctrl+C on Windows
inline constexpr int kTerminateSignal = 15;  // SIGTERM; Ctrl+Break on Windows

// Installs the handlers. Before this, SIGINT and SIGTERM keep their default action.
void catch_interruptions();

// 0 while the run goes on; else the first request's signal number (kInterruptSignal or
// kTerminateSignal).
int interruption();

// How the user names the request of `signal` (an interruption() value): "SIGINT", "SIGTERM";
// "Ctrl+C", "Ctrl+Break" on Windows.
const char* interruption_name(int signal);

// A descriptor that is readable once a request came, for poll() beside an input that may
// block; -1 before catch_interruptions() and on Windows.
int interruption_descriptor();

}  // namespace tolmark::scan::platform

#endif  // TOLMARK_SCAN_PLATFORM_INTERRUPT_H_
