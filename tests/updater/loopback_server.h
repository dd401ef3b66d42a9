// Starts tests/updater/loopback_server.py in a temporary folder and stops it again: a loopback
// HTTP and HTTPS server with a test CA made at test time. See the script for its paths.
#ifndef TOLMARK_TESTS_UPDATER_LOOPBACK_SERVER_H_
#define TOLMARK_TESTS_UPDATER_LOOPBACK_SERVER_H_

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_folder.h"

namespace tolmark::testing {

class LoopbackServer {
 public:
  // Starts the server and waits (at most 60 s) for its ports; aborts the test program if it
  // cannot, since every test that uses it would fail anyway.
  LoopbackServer();
  ~LoopbackServer();
  LoopbackServer(const LoopbackServer&) = delete;
  LoopbackServer& operator=(const LoopbackServer&) = delete;

  // "http://127.0.0.1:{port}{path}" and "https://localhost:{port}{path}".
  std::string http_url(const std::string& path) const;
  std::string https_url(const std::string& path) const;
  int http_port() const { return http_port_; }
  int https_port() const { return https_port_; }

  std::string ca_bundle() const { return (folder_ / "ca.pem").string(); }
  std::string other_ca_bundle() const { return (folder_ / "other_ca.pem").string(); }
  // Files placed here are served under /static/{name}.
  std::filesystem::path static_folder() const { return folder_ / "static"; }

 private:
  std::filesystem::path folder_;
  pid_t pid_ = -1;
  int stdin_fd_ = -1;
  int http_port_ = 0;
  int https_port_ = 0;
};

}  // namespace tolmark::testing

#endif  // TOLMARK_TESTS_UPDATER_LOOPBACK_SERVER_H_
