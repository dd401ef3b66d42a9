// Throw-away database servers for tests: PostgreSQL 15 (initdb + pg_ctl) and MariaDB
// (mariadb-install-db + mariadbd), each in its own temporary directory, listening only on a
// Unix socket there (no network listener), stopped and removed by the destructor. Run as root
// (CI), PostgreSQL runs as the `postgres` user (through runuser) and MariaDB with --user=root;
// as a normal user both run as that user.
//
// Starting waits for the server to answer (pg_ctl -w; a ping loop for MariaDB), never for a
// fixed time. A server that cannot start throws: a test that needs it fails loudly.
#ifndef TOLMARK_TESTS_SUPPORT_DATABASE_SERVERS_H_
#define TOLMARK_TESTS_SUPPORT_DATABASE_SERVERS_H_

#include <string>
#include <vector>

namespace tolmark::testing {

// Runs argv (no shell) with `input` on standard input; throws with its output when it fails.
std::string run_checked(const std::vector<std::string>& argv, const std::string& input = {});

class PostgresServer {
 public:
  PostgresServer();
  ~PostgresServer();
  PostgresServer(const PostgresServer&) = delete;
  PostgresServer& operator=(const PostgresServer&) = delete;

  // postgresql://USER@/postgres?host=DIR (USER: the superuser, or `user`).
  std::string url(const std::string& user = "") const;
  // Runs SQL as the superuser (psql, stops at the first error).
  void sql(const std::string& statements) const;
  // Stops the server at once (for a server lost mid-scan); the destructor then only cleans up.
  void stop();

 private:
  std::vector<std::string> as_owner(std::vector<std::string> argv) const;
  std::string dir_;
  std::string superuser_;
  bool running_ = false;
};

class MariaDbServer {
 public:
  MariaDbServer();
  ~MariaDbServer();
  MariaDbServer(const MariaDbServer&) = delete;
  MariaDbServer& operator=(const MariaDbServer&) = delete;

  // mysql://USER@localhost/DATABASE?socket=DIR/mysql.sock
  std::string url(const std::string& database, const std::string& user = "root") const;
  void sql(const std::string& statements) const;  // as root

 private:
  std::string dir_;
  int pid_ = -1;
};

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_SUPPORT_DATABASE_SERVERS_H_
