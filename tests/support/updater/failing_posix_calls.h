// Fault injection for the POSIX swap layer without LD_PRELOAD: the layer's system calls with
// the n-th call (counted from 0) failing with a chosen errno. A failing write first writes half
// of its bytes, as a full disk does; a failing close still closes. Every call's name is
// recorded, so a test can run once without a fault to learn how many calls there are and then
// fail each in turn. `before_each`, when set, is called before every call with its name.
#ifndef TOLMARK_TESTS_SUPPORT_UPDATER_FAILING_POSIX_CALLS_H_
#define TOLMARK_TESTS_SUPPORT_UPDATER_FAILING_POSIX_CALLS_H_

#include <cerrno>
#include <functional>
#include <string>
#include <vector>

#include "updater/platform/swap_posix.h"

namespace tolmark::testing {

class FailingPosixCalls final : public updater::platform::PosixCalls {
 public:
  explicit FailingPosixCalls(int fail_at = -1, int error = EIO)
      : fail_at_(fail_at), error_(error) {}

  std::vector<std::string> made;  // the name of every call, in order
  std::function<void(const std::string&)> before_each;

  int openat(int dir, const char* path, int flags, mode_t mode) override {
    if (fails("openat")) return -1;
    return PosixCalls::openat(dir, path, flags, mode);
  }
  int close(int fd) override {
    if (fails("close")) {
      PosixCalls::close(fd);
      errno = error_;
      return -1;
    }
    return PosixCalls::close(fd);
  }
  ssize_t write(int fd, const void* data, std::size_t size) override {
    if (fails("write")) {
      if (size > 1) (void)PosixCalls::write(fd, data, size / 2);
      errno = error_;
      return -1;
    }
    return PosixCalls::write(fd, data, size);
  }
  int fsync(int fd) override { return fails("fsync") ? -1 : PosixCalls::fsync(fd); }
  int fchmod(int fd, mode_t mode) override {
    return fails("fchmod") ? -1 : PosixCalls::fchmod(fd, mode);
  }
  int fchown(int fd, uid_t owner, gid_t group) override {
    return fails("fchown") ? -1 : PosixCalls::fchown(fd, owner, group);
  }
  int fstat(int fd, struct stat* info) override {
    return fails("fstat") ? -1 : PosixCalls::fstat(fd, info);
  }
  int fstatat(int dir, const char* path, struct stat* info, int flags) override {
    return fails("fstatat") ? -1 : PosixCalls::fstatat(dir, path, info, flags);
  }
  int fchmodat(int dir, const char* path, mode_t mode) override {
    return fails("fchmodat") ? -1 : PosixCalls::fchmodat(dir, path, mode);
  }
  int linkat(int from_dir, const char* from, int to_dir, const char* to) override {
    return fails("linkat") ? -1 : PosixCalls::linkat(from_dir, from, to_dir, to);
  }
  int renameat(int from_dir, const char* from, int to_dir, const char* to) override {
    return fails("renameat") ? -1 : PosixCalls::renameat(from_dir, from, to_dir, to);
  }
  int unlinkat(int dir, const char* path) override {
    return fails("unlinkat") ? -1 : PosixCalls::unlinkat(dir, path);
  }
  int flock(int fd, int operation) override {
    return fails("flock") ? -1 : PosixCalls::flock(fd, operation);
  }

 private:
  // Records the call; true (with errno set) when it is the one to fail.
  bool fails(const std::string& name) {
    if (before_each) before_each(name);
    made.push_back(name);
    if (static_cast<int>(made.size()) - 1 != fail_at_) return false;
    errno = error_;
    return true;
  }

  const int fail_at_;
  const int error_;
};

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_UPDATER_FAILING_POSIX_CALLS_H_
