#include "tests/support/database_servers.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

constexpr const char* kPostgresBin = "/usr/lib/postgresql/15/bin/";
const std::vector<std::string> kEnvironment = {
    "PATH=/usr/lib/postgresql/15/bin:/usr/sbin:/usr/bin:/sbin:/bin", "LC_ALL=C", "HOME=/tmp"};

std::string temporary_directory(const char* name) {
  std::string pattern = std::filesystem::temp_directory_path() / name;
  pattern += "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

bool running_as_root() { return geteuid() == 0; }

}  // namespace

std::string run_checked(const std::vector<std::string>& argv, const std::string& input) {
  ProgramRun run;
  run.argv = argv;
  run.env = kEnvironment;
  run.stdin_text = input;
  const ProgramResult result = run_program(run);
  if (result.status != 0) {
    throw std::runtime_error(argv.at(0) + " failed (" + std::to_string(result.status) +
                             "): " + result.err + result.out);
  }
  return result.out;
}

PostgresServer::PostgresServer() : dir_(temporary_directory("tolmark-pg")) {
  superuser_ = "tolmark";
  if (running_as_root()) {
    const passwd* owner = getpwnam("postgres");
    if (owner == nullptr) throw std::runtime_error("no postgres user to run PostgreSQL as");
    if (chown(dir_.c_str(), owner->pw_uid, owner->pw_gid) != 0) {
      throw std::runtime_error("chown of the PostgreSQL directory failed");
    }
  }
  run_checked(as_owner({std::string(kPostgresBin) + "initdb", "-D", dir_ + "/data", "-U",
                        superuser_, "-A", "trust", "-E", "UTF8", "--locale=C", "--no-sync"}));
  run_checked(
      as_owner({std::string(kPostgresBin) + "pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/log",
                "-w", "-o", "-k " + dir_ + " -c listen_addresses= -c fsync=off", "start"}));
  running_ = true;
}

PostgresServer::~PostgresServer() {
  stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::vector<std::string> PostgresServer::as_owner(std::vector<std::string> argv) const {
  if (running_as_root()) argv.insert(argv.begin(), {"/usr/sbin/runuser", "-u", "postgres", "--"});
  return argv;
}

void PostgresServer::stop() {
  if (!running_) return;
  running_ = false;
  try {
    run_checked(as_owner({std::string(kPostgresBin) + "pg_ctl", "-D", dir_ + "/data", "-w", "-m",
                          "immediate", "stop"}));
  } catch (const std::exception&) {
    // Already gone; nothing left to stop.
  }
}

std::string PostgresServer::url(const std::string& user) const {
  return "postgresql://" + (user.empty() ? superuser_ : user) + "@/postgres?host=" + dir_;
}

void PostgresServer::sql(const std::string& statements) const {
  run_checked({std::string(kPostgresBin) + "psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", dir_,
               "-U", superuser_, "-d", "postgres", "-f", "-"},
              statements);
}

MariaDbServer::MariaDbServer() : dir_(temporary_directory("tolmark-maria")) {
  std::vector<std::string> install = {"/usr/bin/mariadb-install-db", "--no-defaults",
                                      "--datadir=" + dir_ + "/data", "--skip-test-db",
                                      "--auth-root-authentication-method=normal"};
  if (running_as_root()) install.push_back("--user=root");
  run_checked(install);
  std::vector<std::string> server = {"/usr/sbin/mariadbd",
                                     "--no-defaults",
                                     "--datadir=" + dir_ + "/data",
                                     "--socket=" + dir_ + "/mysql.sock",
                                     "--pid-file=" + dir_ + "/mysql.pid",
                                     "--log-error=" + dir_ + "/error.log",
                                     "--skip-networking",
                                     "--innodb-buffer-pool-size=16M",
                                     "--innodb-log-file-size=8M",
                                     "--skip-log-bin"};
  if (running_as_root()) server.push_back("--user=root");
  std::vector<char*> argv;
  for (std::string& word : server) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = kEnvironment;
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("mariadbd could not be started");
  pid_ = pid;
  // Ready once it answers a ping; a server that exits instead fails the wait.
  while (true) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("mariadbd exited while starting; see " + dir_ + "/error.log");
    }
    ProgramRun ping;
    ping.argv = {"/usr/bin/mariadb-admin",
                 "--no-defaults",
                 "--socket=" + dir_ + "/mysql.sock",
                 "-u",
                 "root",
                 "ping"};
    ping.env = kEnvironment;
    if (run_program(ping).status == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

MariaDbServer::~MariaDbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

std::string MariaDbServer::url(const std::string& database, const std::string& user) const {
  return "mysql://" + user + "@localhost/" + database + "?socket=" + dir_ + "/mysql.sock";
}

void MariaDbServer::sql(const std::string& statements) const {
  run_checked({"/usr/bin/mariadb", "--no-defaults", "--default-character-set=utf8mb4",
               "--socket=" + dir_ + "/mysql.sock", "-u", "root"},
              statements);
}

}  // namespace tolmark::testing
