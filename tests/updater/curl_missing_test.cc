// The self-update when libcurl cannot be loaded: the loader is pointed at a library that does
// not exist, before anything in this process asks for libcurl. Every request must then fail
// cleanly through the usual failure texts, with the loader's reason (naming the library) as the
// cause, and nothing may crash. No request reaches the network: there is no libcurl to send it.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/updater/recording_update_output.h"
#include "tests/updater/test_signer.h"
#include "updater/curl_library.h"
#include "updater/download.h"
#include "updater/release_statement.h"
#include "updater/update_context.h"
#include "updater/update_feed.h"
#include "updater/update_task.h"

namespace tolmark::updater {
namespace {

using Line = RecordingUpdateOutput::Line;

constexpr char kMissingLibrary[] = "libtolmark-no-such-curl.so.4";

class CurlMissingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { set_curl_library_name_for_testing(kMissingLibrary); }

  void SetUp() override {
    context_ = std::make_shared<UpdateContext>(UpdateContext::Options{
        .http_client = HttpClient::build(HttpClientSettings{}).value(),
        .verification_key_hex = signer_.public_key_hex(),
        .output = output_,
    });
  }

  // A record that verifies, so that the request is tried.
  static UpdateMetadata signed_record(const std::string& url) {
    const std::string digest(64, 'a');
    return UpdateMetadata{
        "0.2.0",
        url,
        digest,
        signer_.sign_hex(digest),
        false,
        signer_.sign_hex(release_statement(kProductName, build_release_target(), "0.2.0", digest))};
  }

  static inline const testing::TestSigner signer_;
  std::shared_ptr<RecordingUpdateOutput> output_ = std::make_shared<RecordingUpdateOutput>();
  std::shared_ptr<UpdateContext> context_;
};

TEST_F(CurlMissingTest, LoaderReportsTheLibraryFromEveryThread) {
  std::vector<std::string> errors(4);
  std::vector<std::thread> threads;
  for (std::string& error : errors) {
    threads.emplace_back([&error] {
      Result<const CurlLibrary*> loaded = curl_library();
      error = loaded.ok() ? "loaded" : loaded.error().message;
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_NE(errors[0].find(std::string("Cannot load libcurl (") + kMissingLibrary + "): "),
            std::string::npos)
      << errors[0];
  for (const std::string& error : errors) EXPECT_EQ(error, errors[0]);
}

TEST_F(CurlMissingTest, UpdateTaskReportsTheDownloadFailure) {
  struct Row {
    std::string name;
    std::string url;
  };
  const std::vector<Row> rows = {
      {"https address", "https://127.0.0.1:1/new-build"},
      // The transport rule parses plain HTTP addresses with libcurl; without it the request is
      // left to fail as not sent, rather than being called insecure.
      {"plain HTTP to the loopback host", "http://127.0.0.1:1/new-build"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    UpdateMetadata record = signed_record(row.url);

    Result<ByteBuffer> got = download_and_verify(*context_, record, {});
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.error().message, "Failed to send update download request");
    EXPECT_EQ(got.code(), ErrorCode::kNetwork);
    EXPECT_NE(got.error().cause.find(kMissingLibrary), std::string::npos) << got.error().cause;

    output_ = std::make_shared<RecordingUpdateOutput>();
    SetUp();
    run_update(context_, record, {});
    EXPECT_EQ(
        output_->lines(),
        (std::vector<Line>{
            {false, "[OTA UPDATER] Securely downloading update binary v0.2.0 from " + row.url},
            {true,
             "[OTA UPDATER] Background download failed: Failed to send update download "
             "request"},
        }));
  }
}

TEST_F(CurlMissingTest, FeedCheckReportsTheRequestFailure) {
  Result<std::optional<UpdateMetadata>> got =
      fetch_update_record(*context_, "https://127.0.0.1:1/feed", {});
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().message, "Failed to send update feed request");
  EXPECT_EQ(got.code(), ErrorCode::kNetwork);
  EXPECT_NE(got.error().cause.find(kMissingLibrary), std::string::npos) << got.error().cause;
}

}  // namespace
}  // namespace tolmark::updater
