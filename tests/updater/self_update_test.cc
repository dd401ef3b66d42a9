// End to end: a program built from the updater library, copied into a temporary folder and run
// from there, takes up an offered record, downloads and verifies the new build from the loopback
// server and swaps itself on disk, or rolls back when the final rename fails.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>
#include <sstream>

#include "base/crypto/sha256.h"
#include "tests/support/run_program.h"
#include "tests/updater/loopback_server.h"
#include "tests/updater/test_signer.h"
#include "updater/release_statement.h"

namespace tolmark::updater {
namespace {

// The copy's file name in the temporary folder; every test expects the backup of the replaced
// build under this name plus ".old".
const std::string kName = "tolmark-selfupdate";
// A shell script, so running the swapped-in file prints "new build"; its SHA-256 goes into the
// record and its size (25 bytes) into the expected progress text.
const std::string kNewBuild = "#!/bin/sh\necho new build\n";

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A set of names, so the comparisons ignore directory order and any leftover staging or set-aside
// file shows up as an extra name.
std::set<std::string> names_in(const std::filesystem::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

testing::ProgramResult run_plain(std::vector<std::string> argv) {
  testing::ProgramRun program;
  program.argv = std::move(argv);
  return testing::run_program(program);
}

class SelfUpdateTest : public ::testing::Test {
 protected:
  // One server and one signer are shared by every test in the suite and freed in
  // TearDownTestSuite; the new build is served from the server's static folder as "new-build".
  static void SetUpTestSuite() {
    server_ = new testing::LoopbackServer();
    signer_ = new testing::TestSigner();
    std::ofstream(server_->static_folder() / "new-build", std::ios::binary) << kNewBuild;
  }
  static void TearDownTestSuite() {
    delete server_;
    delete signer_;
  }

  // Remembers the built program's bytes before copying it into this test's own folder, so the
  // tests can compare the backup or the rolled-back file against them; mode 0755 keeps the copy
  // runnable.
  void SetUp() override {
    original_ = read_file(TOLMARK_SELF_UPDATE_PROGRAM);
    std::filesystem::copy_file(TOLMARK_SELF_UPDATE_PROGRAM, exe_);
    std::filesystem::permissions(exe_, std::filesystem::perms(0755));
  }

  // The record carries two signatures from the same signer whose public key goes to --key: one
  // over the digest and one over the release statement for version 0.2.0 and that digest; extra
  // flags are appended after --record.
  testing::ProgramResult run(std::vector<std::string> extra) {
    std::string digest = base::hex_digest(base::sha256(kNewBuild));
    std::string statement =
        release_statement(kProductName, build_release_target(), "0.2.0", digest);
    std::string record = R"({"version_available":"0.2.0","download_url":")" + url_ +
                         R"(","sha256":")" + digest + R"(","signature_hex":")" +
                         signer_->sign_hex(digest) + R"(","release_signature_hex":")" +
                         signer_->sign_hex(statement) + R"("})";
    testing::ProgramRun program;
    program.argv = {exe_.string(), "--key", signer_->public_key_hex(), "--ca", server_->ca_bundle(),
                    "--record",    record};
    program.argv.insert(program.argv.end(), extra.begin(), extra.end());
    return testing::run_program(program);
  }

  // The three lines printed before any swap; the byte count comes from kNewBuild, 25 here.
  std::string expected_progress() const {
    return "[OTA UPDATER] New version available: v0.2.0 (Current: v0.1.0) | Mandatory: false\n"
           "[OTA UPDATER] Securely downloading update binary v0.2.0 from " +
           url_ +
           "\n"
           "[OTA UPDATER] SHA-256 integrity verified successfully for v0.2.0 (" +
           std::to_string(kNewBuild.size()) + " bytes)\n";
  }

  static testing::LoopbackServer* server_;
  static testing::TestSigner* signer_;
  testing::TempFolder folder_;
  // Members are initialised in declaration order, so folder_ must come before exe_; url_ relies on
  // server_ having been created in SetUpTestSuite before any fixture.
  std::filesystem::path exe_ = folder_.path() / kName;
  std::string url_ = server_->http_url("/static/new-build");
  std::string original_;
};

testing::LoopbackServer* SelfUpdateTest::server_ = nullptr;
testing::TestSigner* SelfUpdateTest::signer_ = nullptr;

TEST_F(SelfUpdateTest, SwapsItselfAndAnnouncesTheRecordOnce) {
  // The same record offered twice must still give one announcement and one swap line.
  testing::ProgramResult result = run({"--offer-twice"});
  EXPECT_EQ(result.out, expected_progress() +
                            "[OTA UPDATER] Atomic binary swap successful. Updated binary in "
                            "place: " +
                            exe_.string() + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);

  // Only the executable and its backup remain, so no staging file is left behind.
  EXPECT_EQ(names_in(folder_.path()), (std::set<std::string>{kName, kName + ".old"}));
  EXPECT_EQ(read_file(exe_), kNewBuild);
  EXPECT_EQ(read_file(folder_.path() / (kName + ".old")), original_);
  testing::ProgramResult updated = run_plain({exe_.string()});
  EXPECT_EQ(updated.out, "new build\n");
  EXPECT_EQ(updated.status, 0);
}

TEST_F(SelfUpdateTest, LeftoverBackupIsReplaced) {
  // A backup from an earlier update exists beforehand; after a successful swap it holds the
  // original build instead.
  std::ofstream(folder_.path() / (kName + ".old")) << "backup of an earlier update";
  testing::ProgramResult result = run({});
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(names_in(folder_.path()), (std::set<std::string>{kName, kName + ".old"}));
  EXPECT_EQ(read_file(exe_), kNewBuild);
  EXPECT_EQ(read_file(folder_.path() / (kName + ".old")), original_);
}

TEST_F(SelfUpdateTest, FailedFinalRenameRollsBack) {
  // Here the earlier backup must survive, because the rollback restores the executable rather than
  // keeping the set-aside copy.
  std::ofstream(folder_.path() / (kName + ".old")) << "backup of an earlier update";
  testing::ProgramResult result = run({"--fail-final-rename"});
  EXPECT_EQ(result.out, expected_progress());
  EXPECT_EQ(result.err,
            "[OTA UPDATER] Failed to apply binary swap: Failed to swap new binary into place, "
            "rolled back: No such file or directory (os error 2)\n");
  EXPECT_EQ(result.status, 0);

  // Nothing of the attempt stays, and the backup of the earlier update is kept.
  EXPECT_EQ(names_in(folder_.path()), (std::set<std::string>{kName, kName + ".old"}));
  EXPECT_EQ(read_file(folder_.path() / (kName + ".old")), "backup of an earlier update");
  EXPECT_EQ(read_file(exe_), original_);
  // --probe prints TOLMARK_PROBE_TEXT, "old build" in the default build, which shows the original
  // program still runs.
  testing::ProgramResult again = run_plain({exe_.string(), "--probe"});
  EXPECT_EQ(again.out, "old build\n");
}

// The run ends as a fatal fault (standard output closed) while the swap is between its two
// steps: the process's end waits for the swap, so the new build is in place, the previous one
// is the backup, and nothing else is left.
TEST_F(SelfUpdateTest, FatalFaultDuringTheSwapWaitsForIt) {
  testing::ProgramResult result = run({"--exit-during-swap"});
  EXPECT_EQ(result.err, "Failed writing to stdout\n");
  // The fatal-fault path is expected to end the process with status 101 after the hook has waited
  // for the swap.
  EXPECT_EQ(result.status, 101);
  EXPECT_EQ(names_in(folder_.path()), (std::set<std::string>{kName, kName + ".old"}));
  EXPECT_TRUE(read_file(exe_) == kNewBuild);
  EXPECT_TRUE(read_file(folder_.path() / (kName + ".old")) == original_);
}

}  // namespace
}  // namespace tolmark::updater
