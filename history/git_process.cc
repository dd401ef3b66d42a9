#include "history/git_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tolmark::history {
namespace {

constexpr std::size_t kStderrKept = 4096;

std::vector<std::string> environment() {
  std::vector<std::string> env = {
      "GIT_CONFIG_NOSYSTEM=1",
      "GIT_CONFIG_GLOBAL=/dev/null",
      "GIT_PAGER=cat",
      "PAGER=cat",
      "GIT_TERMINAL_PROMPT=0",
      "GIT_OPTIONAL_LOCKS=0",
      "GIT_NO_REPLACE_OBJECTS=1",
      "LC_ALL=C",
      "LANG=C",
      "HOME=/nonexistent",
  };
  const char* path = std::getenv("PATH");
  env.push_back(std::string("PATH=") + (path != nullptr ? path : "/usr/bin:/bin"));
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
  std::vector<char*> out;
  for (std::string& word : words) out.push_back(word.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

GitProcess::GitProcess(const std::string& directory, const std::vector<std::string>& arguments) {
  // Settings no repository may override: no colour, pager, fsmonitor hook or signature check.
  std::vector<std::string> argv = {"git",     "-C",
                                   directory, "--no-pager",
                                   "-c",      "core.quotePath=false",
                                   "-c",      "core.fsmonitor=false",
                                   "-c",      "log.showSignature=false",
                                   "-c",      "color.ui=false",
                                   "-c",      "diff.noprefix=false",
                                   "-c",      "diff.mnemonicPrefix=false"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<std::string> env = environment();
  int out_pipe[2] = {-1, -1};
  int err_pipe[2] = {-1, -1};
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) {
    start_error_ = std::strerror(errno);
    for (int fd : {out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
      if (fd >= 0) ::close(fd);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
  std::vector<char*> argv_pointers = pointers(argv);
  std::vector<char*> env_pointers = pointers(env);
  const int error =
      ::posix_spawnp(&pid_, "git", &actions, nullptr, argv_pointers.data(), env_pointers.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  out_ = out_pipe[0];
  err_ = err_pipe[0];
  if (error != 0) {
    pid_ = -1;
    start_error_ = error == ENOENT ? "git was not found on PATH" : std::strerror(error);
  }
}

GitProcess::~GitProcess() { (void)finish(); }

void GitProcess::drain_stderr(bool block) {
  while (err_ >= 0) {
    pollfd fd{err_, POLLIN, 0};
    if (!block && ::poll(&fd, 1, 0) <= 0) return;
    char buffer[4096];
    const ssize_t count = ::read(err_, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) {
      ::close(err_);
      err_ = -1;
      return;
    }
    const std::size_t room = kStderrKept - std::min(kStderrKept, stderr_.size());
    stderr_.append(buffer, std::min(room, static_cast<std::size_t>(count)));
    if (!block) return;
  }
}

long long GitProcess::read(char* into, std::size_t size) {
  if (out_ < 0) return 0;
  while (true) {
    // Both pipes are watched: git blocked on a full standard error would never end its output.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    const int ready = ::poll(fds, err_ >= 0 ? 2 : 1, -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return -1;
    }
    if (err_ >= 0 && fds[1].revents != 0) drain_stderr(false);
    if (fds[0].revents == 0) continue;
    const ssize_t count = ::read(out_, into, size);
    if (count < 0 && errno == EINTR) continue;
    return count;
  }
}

std::string GitProcess::finish() {
  if (pid_ < 0) return start_error_;
  if (out_ >= 0) {
    ::close(out_);  // git stops with SIGPIPE if it still had output
    out_ = -1;
  }
  drain_stderr(true);
  int status = 0;
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return start_error_ = "";
  std::string line = stderr_.substr(0, stderr_.find('\n'));
  if (line.empty()) {
    line = WIFEXITED(status) ? "git exited with status " + std::to_string(WEXITSTATUS(status))
                             : "git ended by signal " + std::to_string(WTERMSIG(status));
  }
  start_error_ = line;
  return line;
}

}  // namespace tolmark::history
