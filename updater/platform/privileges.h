// Whether this process runs with privileges its caller does not have (set-user-ID,
// set-group-ID or file capabilities). Such a process takes its environment from a caller it
// must not trust, and libcurl reads that environment (SSLKEYLOGFILE, proxies, locale), so the
// update task refuses to run in it. Tested by tests/updater/download_test.cc (the refusal) and
// tests/updater/self_update_test.cc (a setuid copy, when the tests run as root).
#ifndef TOLMARK_UPDATER_PLATFORM_PRIVILEGES_H_
#define TOLMARK_UPDATER_PLATFORM_PRIVILEGES_H_

namespace tolmark::updater::platform {

// POSIX: the kernel's AT_SECURE flag for this process. Windows has no such start: false.
bool runs_with_raised_privileges();

}  // namespace tolmark::updater::platform

#endif  // TOLMARK_UPDATER_PLATFORM_PRIVILEGES_H_
