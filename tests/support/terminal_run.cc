#include "tests/support/terminal_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <regex>
#include <thread>

namespace tolmark::testing {
namespace {

// Reads what the program writes to the terminal until `shown` matches the screen, or until the
// program has closed the terminal. The long limit only keeps a broken program from hanging
// the test run; a correct one is waited for, however busy the machine.
bool read_until(int controller, std::string& screen, const std::optional<std::regex>& shown) {
  constexpr int kHangLimitMs = 120000;
  char buffer[4096];
  for (;;) {
    if (shown && std::regex_search(screen, *shown)) return true;
    pollfd ready{controller, POLLIN, 0};
    const int polled = ::poll(&ready, 1, kHangLimitMs);
    if (polled < 0 && errno == EINTR) continue;
    if (polled <= 0) {
      ADD_FAILURE() << "the program showed nothing for two minutes; screen so far:\n" << screen;
      return false;
    }
    const ssize_t n = ::read(controller, buffer, sizeof buffer);
    if (n > 0) {
      screen.append(buffer, static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      return !shown;  // EIO once the program has closed the terminal
    }
  }
}

}  // namespace

TerminalRun run_on_terminal(const TerminalProgramRun& run) {
  int controller = -1;
  int terminal = -1;
  EXPECT_EQ(::openpty(&controller, &terminal, nullptr, nullptr, nullptr), 0);
  termios mode{};
  ::tcgetattr(terminal, &mode);
  ::cfmakeraw(&mode);
  ::tcsetattr(terminal, TCSANOW, &mode);
  int input[2] = {-1, -1};
  if (run.feeds) {
    EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
  }

  std::vector<std::string> words = run.argv;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = run.env;
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, run.feeds ? input[0] : terminal, STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, terminal, STDOUT_FILENO);
  if (run.stderr_on_terminal) {
    posix_spawn_file_actions_adddup2(&actions, terminal, STDERR_FILENO);
  } else {
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  }
  posix_spawn_file_actions_addclose(&actions, controller);
  posix_spawn_file_actions_addclose(&actions, terminal);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(terminal);
  if (input[0] >= 0) ::close(input[0]);
  TerminalRun result;
  if (spawned == 0 && run.feeds) {
    for (const Feed& feed : *run.feeds) {
      EXPECT_EQ(::write(input[1], feed.chunk.data(), feed.chunk.size()),
                static_cast<ssize_t>(feed.chunk.size()));
      if (!feed.then_shown.empty()) {
        EXPECT_TRUE(read_until(controller, result.screen, std::regex(feed.then_shown)))
            << "never shown: " << feed.then_shown;
      }
      std::this_thread::sleep_for(feed.then_hold);
    }
  }
  if (input[1] >= 0) ::close(input[1]);
  if (spawned == 0) {
    read_until(controller, result.screen, std::nullopt);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ::close(controller);
  return result;
}

}  // namespace tolmark::testing
