#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace tolmark::testing {
namespace {

struct Pipe {
  int read_end = -1;
  int write_end = -1;
  Pipe() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    read_end = fds[0];
    write_end = fds[1];
  }
};

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

std::string program_under_test(const char* variable, const std::string& built) {
  const char* under_test = std::getenv(variable);
  return under_test != nullptr && *under_test != '\0' ? under_test : built;
}

std::string tolmark_binary() {
  return program_under_test("TOLMARK_PROGRAM_UNDER_TEST", TOLMARK_BINARY_PATH);
}

ProgramResult run_cli(const std::string& program, const std::vector<std::string>& args,
                      const std::vector<std::string>& env, const std::string& stdin_text) {
  ProgramRun run;
  run.argv.push_back(program);
  run.argv.insert(run.argv.end(), args.begin(), args.end());
  run.env = env;
  run.stdin_text = stdin_text;
  return run_program(run);
}

ProgramResult run_program(const ProgramRun& run) {
  Pipe in, out, err;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in.read_end, 0);
  if (run.stdout_path) {
    posix_spawn_file_actions_addopen(&actions, 1, run.stdout_path->c_str(), O_WRONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, out.write_end, 1);
  }
  posix_spawn_file_actions_adddup2(&actions, err.write_end, 2);

  std::vector<std::string> words = run.argv;
  const char* launcher = std::getenv("TOLMARK_PROGRAM_LAUNCHER");
  if (launcher != nullptr && *launcher != '\0' && words.at(0).ends_with(".exe")) {
    words.insert(words.begin(), launcher);
  }
  std::vector<char*> argv;
  for (const std::string& word : words) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : run.env) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  if (run.close_stdout) close_fd(out.read_end);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, words.at(0).c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close_fd(in.read_end);
  close_fd(out.write_end);
  close_fd(err.write_end);
  if (rc != 0) throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(rc));

  // Feed stdin and drain both pipes together so that no side blocks on a full pipe.
  ProgramResult result;
  std::size_t fed = 0;
  if (run.stdin_text.empty()) close_fd(in.write_end);
  signal(SIGPIPE, SIG_IGN);
  while (out.read_end >= 0 || err.read_end >= 0 || in.write_end >= 0) {
    pollfd fds[3] = {
        {out.read_end, POLLIN, 0}, {err.read_end, POLLIN, 0}, {in.write_end, POLLOUT, 0}};
    if (poll(fds, 3, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[65536];
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        (i == 0 ? result.out : result.err).append(buffer, static_cast<std::size_t>(n));
      } else {
        close_fd(i == 0 ? out.read_end : err.read_end);
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      ssize_t n = write(in.write_end, run.stdin_text.data() + fed, run.stdin_text.size() - fed);
      if (n > 0) fed += static_cast<std::size_t>(n);
      if (n <= 0 || fed == run.stdin_text.size()) close_fd(in.write_end);
    }
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

}  // namespace tolmark::testing
