// The offer step and the background task: once per version, notice and task, failures on
// standard error with their prefixes, and the task's whole path with the fake swap platform.
#include "updater/update_task.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/crypto/sha256.h"
#include "tests/support/updater/recording_swap_platform.h"
#include "tests/support/updater/recording_update_output.h"
#include "tests/updater/loopback_server.h"
#include "tests/updater/recording_runner.h"
#include "tests/updater/test_signer.h"
#include "updater/download.h"
#include "updater/release_statement.h"

namespace tolmark::updater {
namespace {

using Line = RecordingUpdateOutput::Line;

// The server and the signer are shared by the whole suite. Each test gets a fresh context,
// recording output, fake swap platform and recording runner, so attempted versions, printed lines
// and platform calls never carry over from one test to the next.
class UpdateTaskTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testing::LoopbackServer();
    signer_ = new testing::TestSigner();
    // The new build is written once into the server's static folder. record() points its URL
    // there, and kNewDigest is computed from the same text, so the fetched bytes match the signed
    // digest.
    std::ofstream(server_->static_folder() / "new-build", std::ios::binary) << kNewBuild;
  }
  // server_ and signer_ are raw pointers made in SetUpTestSuite, so they are deleted here after
  // the last test of the suite.
  static void TearDownTestSuite() {
    delete server_;
    delete signer_;
  }

  void SetUp() override {
    HttpClientSettings settings;
    settings.ca_bundle = server_->ca_bundle();
    // The installed app starts out holding "old". After a successful swap it holds the new build,
    // and "old" sits under the .old backup.
    platform_->files = {{"/opt/tolmark/app", "old"}};
    // The context is passed to every offer_update and run_update call in a test. was_attempted
    // reads its set of taken-up version texts.
    context_ = std::make_shared<UpdateContext>(UpdateContext::Options{
        .http_client = HttpClient::build(settings).value(),
        .verification_key_hex = signer_->public_key_hex(),
        .output = output_,
        .swap_platform = platform_,
    });
  }

  // A signed record for the served new build.
  static UpdateMetadata record(const std::string& version, std::string digest = kNewDigest) {
    // The fields are the version, URL, digest, digest signature and a mandatory flag of false,
    // then the signed release statement naming the product, target, version and digest. Tests
    // change one field at a time to make a single check fail.
    return UpdateMetadata{version,
                          server_->http_url("/static/new-build"),
                          digest,
                          signer_->sign_hex(digest),
                          false,
                          signer_->sign_hex(release_statement(kProductName, build_release_target(),
                                                              version, digest))};
  }

  static inline const std::string kNewBuild = "#!/bin/sh\necho new build\n";
  // This hex SHA-256 of kNewBuild is the digest the download must match, and the one both
  // signatures are made over.
  static inline const std::string kNewDigest = base::hex_digest(base::sha256(kNewBuild));
  static testing::LoopbackServer* server_;
  static testing::TestSigner* signer_;

  std::shared_ptr<RecordingUpdateOutput> output_ = std::make_shared<RecordingUpdateOutput>();
  std::shared_ptr<platform::RecordingSwapPlatform> platform_ =
      std::make_shared<platform::RecordingSwapPlatform>();
  std::shared_ptr<UpdateContext> context_;
  testing::RecordingRunner runner_;
};

testing::LoopbackServer* UpdateTaskTest::server_ = nullptr;
testing::TestSigner* UpdateTaskTest::signer_ = nullptr;

TEST_F(UpdateTaskTest, VersionThatIsNotNewerIsIgnoredSilently) {
  // The first version equals the current one and the second is malformed. Neither starts a task or
  // prints, and neither is marked as attempted.
  offer_update(context_, record("0.1.0"), runner_);
  offer_update(context_, record(" v0.0.9"), runner_);
  EXPECT_EQ(runner_.task_count(), 0u);
  EXPECT_TRUE(output_->lines().empty());
  EXPECT_FALSE(context_->was_attempted("0.1.0"));
}

TEST_F(UpdateTaskTest, SameVersionIsTakenUpOnce) {
  UpdateMetadata offered = record("0.2.0");
  offered.mandatory = true;
  offer_update(context_, offered, runner_);
  // The second offer of the same text adds no task and no second notice.
  offer_update(context_, offered, runner_);
  EXPECT_EQ(runner_.task_count(), 1u);
  const std::string notice =
      "[OTA UPDATER] New version available: v0.2.0 (Current: v0.1.0) | Mandatory: true";
  EXPECT_EQ(output_->lines(), (std::vector<Line>{{false, notice}}));

  // Another build of the same version is another version text; a later version is still
  // taken up.
  offer_update(context_, record("0.2.0+build.2"), runner_);
  offer_update(context_, record("0.3.0"), runner_);
  // One task each for 0.2.0, 0.2.0+build.2 and 0.3.0.
  EXPECT_EQ(runner_.task_count(), 3u);
}

// The attempted set is keyed on the exact bytes received. A text with control characters is no
// version at all, so it is never taken up (nor printed).
TEST_F(UpdateTaskTest, VersionTextsAreKeptExactly) {
  offer_update(context_, record("0.2.0\n"), runner_);
  offer_update(context_, record("0.2.0\x1b[8m"), runner_);
  offer_update(context_, record("0.2.0+a"), runner_);
  offer_update(context_, record("0.2.0+a"), runner_);
  offer_update(context_, record("0.2.0+A"), runner_);
  // The newline and escape texts are refused, "0.2.0+a" counts once, and "0.2.0+A" is a different
  // key: 2 tasks in all.
  EXPECT_EQ(runner_.task_count(), 2u);
  EXPECT_TRUE(context_->was_attempted("0.2.0+a"));
  // A refused text is not remembered, so it is not marked as attempted.
  EXPECT_FALSE(context_->was_attempted("0.2.0\n"));
  EXPECT_EQ(output_->lines(),
            (std::vector<Line>{
                {false,
                 "[OTA UPDATER] New version available: v0.2.0+a (Current: v0.1.0) | Mandatory: "
                 "false"},
                {false,
                 "[OTA UPDATER] New version available: v0.2.0+A (Current: v0.1.0) | Mandatory: "
                 "false"},
            }));
}

// Eight threads offer the same version at once. Exactly one task and one notice means the
// attempted check and its mark act as one step across threads.
TEST_F(UpdateTaskTest, ConcurrentOffersOfOneVersionStartOneTask) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([this] { offer_update(context_, record("0.2.0"), runner_); });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(runner_.task_count(), 1u);
  EXPECT_EQ(output_->lines().size(), 1u);
}

TEST_F(UpdateTaskTest, TaskDownloadsVerifiesAndSwaps) {
  offer_update(context_, record("0.2.0"), runner_);
  // run_all runs the queued task, so afterwards the lines hold the notice plus the task's three
  // steps, in order.
  runner_.run_all();
  EXPECT_EQ(output_->lines(),
            (std::vector<Line>{
                {false,
                 "[OTA UPDATER] New version available: v0.2.0 (Current: v0.1.0) | Mandatory: "
                 "false"},
                {false, "[OTA UPDATER] Securely downloading update binary v0.2.0 from " +
                            server_->http_url("/static/new-build")},
                {false, "[OTA UPDATER] SHA-256 integrity verified successfully for v0.2.0 (" +
                            std::to_string(kNewBuild.size()) + " bytes)"},
                {false,
                 "[OTA UPDATER] Atomic binary swap successful. Updated binary in place: "
                 "/opt/tolmark/app"},
            }));
  // The swap leaves the new build at the app path and the old bytes in the .old backup.
  EXPECT_EQ(platform_->files,
            (std::map<std::filesystem::path, std::string>{{"/opt/tolmark/app", kNewBuild},
                                                          {"/opt/tolmark/app.old", "old"}}));
}

TEST_F(UpdateTaskTest, FailedDownloadIsReportedOnceAndNeverRetried) {
  UpdateMetadata offered = record("0.2.0");
  // Only the digest signature is wrong; the release statement still verifies.
  offered.signature_hex = signer_->sign_hex("something else");
  offer_update(context_, offered, runner_);
  runner_.run_all();
  offer_update(context_, offered, runner_);
  // Offering again after the failure starts no new task: a failed version stays attempted.
  EXPECT_EQ(runner_.task_count(), 1u);
  // The notice, then the refusal: the record fails before anything is fetched.
  std::vector<Line> lines = output_->lines();
  ASSERT_EQ(lines.size(), 2u);
  // The true flag marks a line written to standard error.
  EXPECT_EQ(lines[1],
            (Line{true,
                  "[OTA UPDATER] Background download failed: [OTA SECURITY] Ed25519 signature "
                  "verification FAILED \xE2\x80\x94 binary rejected and discarded. Possible "
                  "supply-chain tampering detected."}));
  EXPECT_TRUE(platform_->calls.empty());
}

TEST_F(UpdateTaskTest, TaskStartedDirectlyForAnOlderVersion) {
  // Calling run_update directly skips offer_update's check. The task refuses the older version
  // itself, reports it on standard error, and still marks it as attempted. The empty token never
  // asks for a stop.
  run_update(context_, record("0.1.0"), {});
  EXPECT_EQ(output_->lines(),
            (std::vector<Line>{{true,
                                "[OTA UPDATER] Background download failed: Available version "
                                "'0.1.0' is not newer than current '0.1.0'"}}));
  EXPECT_TRUE(context_->was_attempted("0.1.0"));
}

// The download and the swap compare the digest text by one rule, so a signed digest with
// white space around it cannot pass one and fail the other (and be fetched again at every start).
TEST_F(UpdateTaskTest, DigestWithWhiteSpaceAroundItPassesTheDownloadAndTheSwap) {
  // The digest has a space on each side. The three lines are downloading, verified and swapped.
  run_update(context_, record("0.2.0", " " + kNewDigest + " "), {});
  std::vector<Line> lines = output_->lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], (Line{false,
                            "[OTA UPDATER] Atomic binary swap successful. Updated binary in "
                            "place: /opt/tolmark/app"}));
  EXPECT_EQ(platform_->files.at("/opt/tolmark/app"), kNewBuild);
}

TEST_F(UpdateTaskTest, FailedSwapIsReportedWithItsPrefix) {
  // fail_when sees the text of each platform call. Only calls starting with "write " fail, with
  // error 28. The expected line carries the swap prefix and the staging message but not the OS
  // error text.
  platform_->fail_when = [](const std::string& call) -> std::optional<platform::OsError> {
    if (call.starts_with("write ")) return platform::OsError{28, "No space left on device"};
    return std::nullopt;
  };
  run_update(context_, record("0.2.0"), {});
  std::vector<Line> lines = output_->lines();
  // No notice here, since run_update was called directly: downloading, verified, then the failure.
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], (Line{true,
                            "[OTA UPDATER] Failed to apply binary swap: Failed to write "
                            "new binary to staging path"}));
}

TEST_F(UpdateTaskTest, ShutdownEndsTheTaskSilently) {
  UpdateMetadata slow = record("0.2.0");
  // /slow keeps the download running, so the stop request arrives mid-download.
  slow.download_url = server_->http_url("/slow");
  std::stop_source stop;
  // After 300 ms the stopper asks for a stop. The jthread is joined when the test body ends.
  std::jthread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  run_update(context_, slow, stop.get_token());
  EXPECT_EQ(output_->lines().size(), 1u);  // only the "Securely downloading" line
  // The stopped task reaches no swap step and prints no failure line.
  EXPECT_TRUE(platform_->calls.empty());
}

}  // namespace
}  // namespace tolmark::updater
