// Black-box tests of tolmark-scan stopped by SIGINT or SIGTERM. The program reads a standard
// input that stays open (a slow stream); once its first finding is on standard output, the test
// sends the signal, then reads both outputs to their end. Each row compares the whole standard
// output, standard error and exit status; the SARIF log must also parse and say it is partial.
// POSIX only (signals), so not among the tests that scripts/test-windows runs under Wine.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = TOLMARK_SCAN_BINARY;
const std::string kStreamed = "key AKIAJ7Q3ZX5WV2RT4PLM\n";
const std::string kPartial = "interrupted by SIGINT; the scan is partial";

struct Interrupted {
  std::string out;
  std::string err;
  int status = -1;
};

// Appends what `fd` has to `into`; false at its end.
bool drain(int fd, std::string& into) {
  char chunk[4096];
  const ssize_t got = ::read(fd, chunk, sizeof chunk);
  if (got <= 0) return false;
  into.append(chunk, static_cast<std::size_t>(got));
  return true;
}

// Runs the program with `args` in `directory`, `stdin_text` on a standard input that stays open;
// once standard output holds `first`, sends `signal` and collects everything until the program
// ends.
Interrupted run_and_signal(const std::vector<std::string>& args, const fs::path& directory,
                           const std::string& stdin_text, const std::string& first, int signal) {
  int in[2];
  int out[2];
  int err[2];
  EXPECT_EQ(::pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(out, O_CLOEXEC), 0);
  EXPECT_EQ(::pipe2(err, O_CLOEXEC), 0);
  std::vector<std::string> words = {kProgram};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = kPlainEnv;
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);

  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::dup2(err[1], 2);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execve(kProgram.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  EXPECT_EQ(::write(in[1], stdin_text.data(), stdin_text.size()),
            static_cast<ssize_t>(stdin_text.size()));

  Interrupted result;
  bool out_open = true;
  bool err_open = true;
  bool signalled = false;
  while (out_open || err_open) {
    if (!signalled && result.out.find(first) != std::string::npos) {
      ::kill(child, signal);
      signalled = true;
    }
    struct pollfd watched[2] = {{out_open ? out[0] : -1, POLLIN, 0},
                                {err_open ? err[0] : -1, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) continue;
    if (watched[0].revents != 0) out_open = drain(out[0], result.out);
    if (watched[1].revents != 0) err_open = drain(err[0], result.err);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::close(in[1]);  // only now: the program stopped for the signal, not for the end of input
  ::close(out[0]);
  ::close(err[0]);
  EXPECT_TRUE(signalled) << "the program ended before its first finding";
  return result;
}

class InterruptCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolmark-interrupt-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "tree");
    std::ofstream(root_ / "tree" / "a.txt") << "tok AKIAZ4M2Q7XW9RT3LPBN\n";
    std::ofstream(root_ / "fp.key") << std::string(32, 'k');
    fs::permissions(root_ / "fp.key", fs::perms::owner_read | fs::perms::owner_write);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(InterruptCliTest, StopsInOrderWithWholeRecords) {
  const std::string finding = "-:1:5: AWS Access Key ID (validated): AKIA****\n";
  const std::string json =
      "{\"path\":\"-\",\"line\":1,\"column\":5,\"offset\":4,\"rule_set\":\"secrets\",\"rule\":"
      "\"AWS Access Key ID\",\"sample\":\"AKIA****\",\"confidence\":\"validated\"}\n";
  const struct {
    std::string name;
    std::vector<std::string> args;
    int signal;
    std::string out;
    std::string err;
    int status;
  } rows[] = {
      {"text, SIGINT: the summary counts what was read",
       {"-"},
       SIGINT,
       finding,
       "error: " + kPartial + "\n1 finding in 1 file; 1 file scanned (25 bytes)\n",
       130},
      {"JSON Lines, SIGTERM",
       {"--format", "json", "-"},
       SIGTERM,
       json,
       "error: interrupted by SIGTERM; the scan is partial\n",
       143},
      // One worker is reading standard input, so the tree's file waits in the queue and is left
      // out: its finding never shows.
      {"inputs not yet begun are left out",
       {"-j", "1", "-", "tree"},
       SIGINT,
       finding,
       "error: " + kPartial + "\n1 finding in 1 file; 1 file scanned (25 bytes)\n",
       130},
      // A baseline of part of the inputs would report the rest as new next time.
      {"no baseline is written",
       {"--fingerprint-key-file", "fp.key", "--write-baseline", "base.json", "-q", "-"},
       SIGINT,
       finding,
       "error: " + kPartial +
           "\nerror: baseline base.json: not written, the scan was interrupted\n",
       130},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const Interrupted run = run_and_signal(row.args, root_, kStreamed, row.out, row.signal);
    EXPECT_EQ(run.out, row.out);
    EXPECT_EQ(run.err, row.err);
    EXPECT_EQ(run.status, row.status);
  }
  EXPECT_FALSE(fs::exists(root_ / "base.json"));
}

// The SARIF log is whole: the same as the log of a complete run of the same text, but for the
// invocation, which says the run did not succeed and why.
TEST_F(InterruptCliTest, SarifLogIsClosedAndSaysPartial) {
  const ProgramResult complete =
      run_cli(kProgram, {"--format", "sarif", "-"}, kPlainEnv, kStreamed);
  ASSERT_EQ(complete.status, 1) << complete.err;
  const std::string succeeded = "\"invocations\":[{\"executionSuccessful\":true}]";
  const std::size_t at = complete.out.find(succeeded);
  ASSERT_NE(at, std::string::npos);
  std::string expected = complete.out;
  expected.replace(at, succeeded.size(),
                   "\"invocations\":[{\"executionSuccessful\":false,\"toolExecutionNotifications\":"
                   "[{\"level\":\"error\",\"message\":{\"text\":\"" +
                       kPartial + "\"}}]}]");

  const Interrupted run =
      run_and_signal({"--format", "sarif", "-"}, root_, kStreamed, "\"AKIA****\"", SIGINT);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(run.err, "error: " + kPartial + "\n");
  EXPECT_EQ(run.status, 130);

  const auto log = nlohmann::json::parse(run.out);
  const auto& invocation = log["runs"][0]["invocations"][0];
  EXPECT_EQ(invocation["executionSuccessful"], false);
  EXPECT_EQ(invocation["toolExecutionNotifications"][0]["message"]["text"], kPartial);
  EXPECT_EQ(log["runs"][0]["results"].size(), 1u);
}

}  // namespace
}  // namespace tolmark::testing
