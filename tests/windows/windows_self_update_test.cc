// The self-update of the Windows build, end to end under Wine: the Windows build of
// tests/updater/self_update_program.cc is copied into a temporary folder and run from there (as
// brisvane-tolmark.exe is run by a user); it takes up an offered record, downloads the new build
// from the loopback server over plain HTTP through WinHTTP, verifies its SHA-256 digest and
// Ed25519 signature with the Windows libcrypto, and swaps itself on disk with MoveFileExW,
// keeping the old file as the backup. A failing final rename is rolled back; a download whose
// signature does not verify leaves the folder as it was.
//
// Run by scripts/test-windows (not by ctest, since it needs the Windows build): it sets
// TOLMARK_WINDOWS_PROGRAMS to the Windows build's bin/ folder and TOLMARK_PROGRAM_LAUNCHER to
// the script that starts a .exe under Wine.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/crypto/sha256.h"
#include "tests/support/run_program.h"
#include "tests/updater/loopback_server.h"
#include "tests/updater/test_signer.h"

namespace tolmark::testing {
namespace {

const std::string kName = "tolmark-selfupdate.exe";

std::filesystem::path windows_program(const std::string& name) {
  const char* folder = std::getenv("TOLMARK_WINDOWS_PROGRAMS");
  if (folder == nullptr) {
    ADD_FAILURE() << "TOLMARK_WINDOWS_PROGRAMS is not set";
    return name;
  }
  return std::filesystem::path(folder) / name;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> contents_of(const std::filesystem::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    files[entry.path().filename().string()] = read_file(entry.path());
  }
  return files;
}

// The path as the Windows program sees it: the same path on Wine's drive Z:.
std::string windows_path(const std::filesystem::path& path) {
  std::string text = "Z:" + path.string();
  for (char& c : text) c = c == '/' ? '\\' : c;
  return text;
}

class WindowsSelfUpdateTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new LoopbackServer();
    signer_ = new TestSigner();
    new_build_ = new std::string(read_file(windows_program("updater_self_update_program_new.exe")));
    std::ofstream(server_->static_folder() / "new-build.exe", std::ios::binary) << *new_build_;
  }
  static void TearDownTestSuite() {
    delete server_;
    delete signer_;
    delete new_build_;
  }

  void SetUp() override {
    original_ = read_file(windows_program("updater_self_update_program.exe"));
    ASSERT_FALSE(original_.empty());
    ASSERT_FALSE(new_build_->empty());
    std::ofstream(exe_, std::ios::binary) << original_;
  }

  // `signed_text`: what the digest signature is made over (empty: the digest); `target`: the
  // platform the release statement names.
  ProgramResult run(const std::string& signed_text, std::vector<std::string> extra,
                    const std::string& target = "windows-x86_64") {
    const std::string digest = base::hex_digest(base::sha256(*new_build_));
    const std::string statement =
        "tolmark-release-v2\nbrisvane-tolmark\n" + target + "\n0.2.0\n" + digest + "\n";
    const std::string record =
        R"({"version_available":"0.2.0","download_url":")" + url_ + R"(","sha256":")" + digest +
        R"(","signature_hex":")" + signer_->sign_hex(signed_text.empty() ? digest : signed_text) +
        R"(","release_signature_hex":")" + signer_->sign_hex(statement) + R"("})";
    ProgramRun program;
    program.argv = {exe_.string(), "--key", signer_->public_key_hex(), "--ca", "",
                    "--record",    record};
    program.argv.insert(program.argv.end(), extra.begin(), extra.end());
    return run_program(program);
  }

  ProgramResult probe() {
    ProgramRun program;
    program.argv = {exe_.string(), "--probe"};
    return run_program(program);
  }

  static std::string notice() {
    return "[OTA UPDATER] New version available: v0.2.0 (Current: v0.1.0) | Mandatory: false\n";
  }
  std::string downloading() const {
    return "[OTA UPDATER] Securely downloading update binary v0.2.0 from " + url_ + "\n";
  }
  std::string verified() const {
    return "[OTA UPDATER] SHA-256 integrity verified successfully for v0.2.0 (" +
           std::to_string(new_build_->size()) + " bytes)\n";
  }

  static LoopbackServer* server_;
  static TestSigner* signer_;
  static std::string* new_build_;
  TempFolder folder_;
  std::filesystem::path exe_ = folder_.path() / kName;
  std::string url_ = server_->http_url("/static/new-build.exe");
  std::string original_;
};

LoopbackServer* WindowsSelfUpdateTest::server_ = nullptr;
TestSigner* WindowsSelfUpdateTest::signer_ = nullptr;
std::string* WindowsSelfUpdateTest::new_build_ = nullptr;

TEST_F(WindowsSelfUpdateTest, SwapsItselfKeepingTheOldFileAsBackup) {
  std::ofstream(folder_.path() / (kName + ".old")) << "backup of an earlier update";
  const ProgramResult result = run("", {"--offer-twice"});
  EXPECT_EQ(result.out, notice() + downloading() + verified() +
                            "[OTA UPDATER] Atomic binary swap successful. Updated binary in "
                            "place: " +
                            windows_path(exe_) + "\n");
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(result.status, 0);

  const std::map<std::string, std::string> expected = {{kName, *new_build_},
                                                       {kName + ".old", original_}};
  EXPECT_TRUE(contents_of(folder_.path()) == expected);
  const ProgramResult updated = probe();
  EXPECT_EQ(updated.out, "new build\n");
  EXPECT_EQ(updated.status, 0);
}

TEST_F(WindowsSelfUpdateTest, FailedFinalRenameRollsBack) {
  const ProgramResult result = run("", {"--fail-final-rename"});
  EXPECT_EQ(result.out, notice() + downloading() + verified());
  EXPECT_EQ(result.err,
            "[OTA UPDATER] Failed to apply binary swap: Failed to swap new binary into place, "
            "rolled back: Path not found (os error 3)\n");  // Wine's text for the error
  EXPECT_EQ(result.status, 0);

  const std::map<std::string, std::string> expected = {{kName, original_}};
  EXPECT_TRUE(contents_of(folder_.path()) == expected);
  EXPECT_EQ(probe().out, "old build\n");
}

TEST_F(WindowsSelfUpdateTest, BadSignatureLeavesTheFolderUnchanged) {
  std::ofstream(folder_.path() / (kName + ".old")) << "backup of an earlier update";
  const std::map<std::string, std::string> before = contents_of(folder_.path());
  const ProgramResult result = run("a different digest", {});
  EXPECT_EQ(result.out, notice());
  EXPECT_EQ(result.err,
            "[OTA UPDATER] Background download failed: [OTA SECURITY] Ed25519 signature "
            "verification FAILED \xE2\x80\x94 binary rejected and discarded. Possible "
            "supply-chain tampering detected.\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(contents_of(folder_.path()) == before);
}

// A genuinely signed release for Linux is refused before anything is fetched.
TEST_F(WindowsSelfUpdateTest, ReleaseForAnotherPlatformIsRefused) {
  const std::map<std::string, std::string> before = contents_of(folder_.path());
  const ProgramResult result = run("", {}, "linux-x86_64");
  EXPECT_EQ(result.out, notice());
  EXPECT_EQ(result.err,
            "[OTA UPDATER] Background download failed: [OTA SECURITY] Release statement signature "
            "verification FAILED for v0.2.0 \xE2\x80\x94 release rejected. Possible downgrade, "
            "relabelled release or release for another product or platform detected.\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_TRUE(contents_of(folder_.path()) == before);
}

// The run ends as a fatal fault while the swap is between its two moves (no file at the
// executable's path): the end of the process waits for the swap, so the new build is in place
// and the old one is the backup.
TEST_F(WindowsSelfUpdateTest, FatalFaultBetweenTheTwoMovesWaitsForTheSwap) {
  const ProgramResult result = run("", {"--exit-during-swap"});
  EXPECT_EQ(result.err, "Failed writing to stdout\n");
  EXPECT_EQ(result.status, 101);
  const std::map<std::string, std::string> expected = {{kName, *new_build_},
                                                       {kName + ".old", original_}};
  EXPECT_TRUE(contents_of(folder_.path()) == expected);
}

}  // namespace
}  // namespace tolmark::testing
