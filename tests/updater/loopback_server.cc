#include "tests/updater/loopback_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

extern char** environ;

namespace tolmark::testing {
namespace {

[[noreturn]] void die(const std::string& why) {
  std::fprintf(stderr, "loopback server: %s\n", why.c_str());
  std::abort();
}

}  // namespace

LoopbackServer::LoopbackServer() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tolmark-server-XXXXXX");
  if (::mkdtemp(pattern.data()) == nullptr) die("mkdtemp failed");
  folder_ = pattern;

  int to_child[2], from_child[2];
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) die("pipe");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  std::string script = TOLMARK_LOOPBACK_SERVER_SCRIPT;
  std::string folder = folder_.string();
  std::vector<char*> argv = {const_cast<char*>("python3"), script.data(), folder.data(), nullptr};
  int spawned = ::posix_spawnp(&pid_, "python3", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  if (spawned != 0) die("cannot start python3");
  stdin_fd_ = to_child[1];

  std::string line;
  char c;
  while (line.find('\n') == std::string::npos) {
    pollfd ready{from_child[0], POLLIN, 0};
    if (::poll(&ready, 1, 60000) <= 0) die("no ports reported within 60 s");
    if (::read(from_child[0], &c, 1) != 1) die("exited before reporting its ports");
    line.push_back(c);
  }
  ::close(from_child[0]);
  if (std::sscanf(line.c_str(), "PORTS %d %d", &http_port_, &https_port_) != 2) {
    die("unexpected first line: " + line);
  }
}

LoopbackServer::~LoopbackServer() {
  ::close(stdin_fd_);  // the server's signal to stop
  int status = 0;
  for (int i = 0; i < 50; ++i) {
    if (::waitpid(pid_, &status, WNOHANG) == pid_) break;
    if (i == 49) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
    ::usleep(100000);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string LoopbackServer::http_url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + path;
}

std::string LoopbackServer::https_url(const std::string& path) const {
  return "https://localhost:" + std::to_string(https_port_) + path;
}

}  // namespace tolmark::testing
