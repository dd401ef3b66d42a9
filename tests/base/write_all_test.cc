#include "base/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace tolmark::base {
namespace {

// More than a pipe holds, so the writer blocks and the kernel takes the buffer in parts.
TEST(WriteAllTest, WritesEveryByteThroughPartialWrites) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::string sent(1 << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 7 + i / 251);
  std::string received;
  std::thread reader([&] {
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  });
  EXPECT_EQ(write_all(fds[1], sent), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  EXPECT_EQ(received, sent);
}

TEST(WriteAllTest, ReportsTheErrorOfTheFailedWrite) {
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(write_all(full, "line\n"), ENOSPC);
  ::close(full);
  EXPECT_EQ(write_all(-1, "line\n"), EBADF);
  EXPECT_EQ(write_all(-1, ""), 0);  // nothing to write is no write at all
}

// A signal that arrives while the writer is blocked interrupts the write; the loop goes on.
TEST(WriteAllTest, RetriesAnInterruptedWrite) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: the blocked write returns EINTR
  struct sigaction previous {};
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const std::string sent(256 * 1024, 'x');
  const pthread_t writer_thread = ::pthread_self();
  std::string received;
  std::thread reader([&] {
    // Once the pipe is full the writer blocks (or is about to): interrupt it, then drain the
    // pipe.
    const int capacity = ::fcntl(fds[0], F_GETPIPE_SZ);
    for (int queued = 0; queued < capacity;) {
      std::this_thread::yield();
      ::ioctl(fds[0], FIONREAD, &queued);
    }
    for (int i = 0; i < 5; ++i) ::pthread_kill(writer_thread, SIGUSR1);
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) received.append(buffer, n);
  });
  EXPECT_EQ(write_all(fds[1], sent), 0);
  ::close(fds[1]);
  reader.join();
  ::close(fds[0]);
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_EQ(received, sent);
}

}  // namespace
}  // namespace tolmark::base
