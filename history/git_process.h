// One run of the git command line, read as a stream: git's standard output is handed out in
// pieces as it comes, its standard error is kept (the first 4 KiB) for the message of a
// failure. Git runs from an argv, never through a shell, with an environment made here and
// nothing inherited but PATH: no pager, no system or user configuration, no prompts, the C
// locale, and replace refs ignored, so that what the repository says about itself cannot run
// a program or change the output's shape (the callers add --no-ext-diff, --no-textconv and
// fixed prefixes for the same reason).
//
// Thread-safety: a GitProcess belongs to one thread. Tested by tests/history/.
#ifndef TOLMARK_HISTORY_GIT_PROCESS_H_
#define TOLMARK_HISTORY_GIT_PROCESS_H_

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tolmark::history {

class GitProcess {
 public:
  // Runs `git -C directory <arguments...>`; check started() before reading.
  GitProcess(const std::string& directory, const std::vector<std::string>& arguments);
  ~GitProcess();
  GitProcess(const GitProcess&) = delete;
  GitProcess& operator=(const GitProcess&) = delete;

  // Empty once git runs; otherwise why it could not be started.
  const std::string& start_error() const { return start_error_; }

  // Reads up to `size` bytes of git's standard output: the count, 0 at its end, -1 with
  // errno set on a failed read.
  long long read(char* into, std::size_t size);

  // Waits for git to end (closing its output first if it was not read to the end). Empty
  // when git succeeded; otherwise the first line of what it printed on standard error, or
  // how it ended.
  std::string finish();

 private:
  void drain_stderr(bool block);

  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string stderr_;
  std::string start_error_;
};

}  // namespace tolmark::history

#endif  // TOLMARK_HISTORY_GIT_PROCESS_H_
