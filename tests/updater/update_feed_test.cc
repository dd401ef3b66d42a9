// The update feed: what a build with a feed address does with each kind of answer.
#include "updater/update_feed.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/updater/recording_update_output.h"
#include "tests/updater/loopback_server.h"
#include "tests/updater/recording_runner.h"

namespace tolmark::updater {
namespace {

using Line = RecordingUpdateOutput::Line;

class UpdateFeedTest : public ::testing::Test {
 protected:
  // One loopback server serves every test in the suite; it is created before the first and deleted
  // after the last.
  static void SetUpTestSuite() { server_ = new testing::LoopbackServer(); }
  static void TearDownTestSuite() { delete server_; }

  // Writes body into the server's static folder and returns its HTTPS address; rows call this
  // while the table is built, so every file exists before any request.
  static std::string serve(const std::string& name, const std::string& body) {
    std::ofstream(server_->static_folder() / name, std::ios::binary) << body;
    return server_->https_url("/static/" + name);
  }

  static testing::LoopbackServer* server_;
};

testing::LoopbackServer* UpdateFeedTest::server_ = nullptr;

TEST_F(UpdateFeedTest, Table) {
  // A record with only its three required members, offering 0.2.0.
  const std::string record =
      R"({"version_available":"0.2.0","download_url":"https://u.example/app","sha256":"ab"})";
  struct Row {
    std::string name;
    std::string url;
    std::size_t tasks;
    std::vector<Line> lines;
  };
  const std::string notice =
      "[OTA UPDATER] New version available: v0.2.0 (Current: v0.1.0) | Mandatory: false";
  const std::string failed = "[OTA UPDATER] Update feed check failed: ";
  // The limit is 65536 bytes: the full row pads the record to exactly that many and is accepted,
  // while the big row adds 65536 spaces to it and is refused with an error line.
  const std::vector<Row> rows = {
      {"a record is offered", serve("record.json", record), 1, {{false, notice}}},
      {"an array record is offered",
       serve("array.json", R"(["0.2.0","https://u.example/app","ab",null,false])"),
       1,
       {{false, notice}}},
      {"null: no update", serve("null.json", "null\n"), 0, {}},
      {"empty body: no update", serve("empty.json", ""), 0, {}},
      {"a version that is not newer",
       serve("old.json", R"(["0.1.0","https://u.example/","ab"])"),
       0,
       {}},
      {"an invalid record",
       serve("invalid.json", R"({"version_available":"0.2.0"})"),
       0,
       {{true, failed + "Invalid update record: member \"download_url\" missing"}}},
      {"a body over 64 KiB",
       serve("big.json", record + std::string(65536, ' ')),
       0,
       {{true, failed + "Update feed response exceeds 65536 bytes"}}},
      {"a body of exactly 64 KiB",
       serve("full.json", record + std::string(65536 - record.size(), ' ')),
       1,
       {{false, notice}}},
      {"an HTTP error",
       server_->https_url("/status/404"),
       0,
       {{true, failed + "Update feed returned HTTP error: 404 Not Found"}}},
      {"plain HTTP to another host",
       "http://example.com/feed",
       0,
       {{true, failed + "Insecure update feed URL rejected: http://example.com/feed"}}},
  };
  // Each row gets its own output and runner, so tasks and lines from one row cannot leak into the
  // next.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto output = std::make_shared<RecordingUpdateOutput>();
    HttpClientSettings settings;
    // The client must trust the loopback server's own certificate authority to reach its HTTPS
    // addresses.
    settings.ca_bundle = server_->ca_bundle();
    auto context = std::make_shared<UpdateContext>(UpdateContext::Options{
        .http_client = HttpClient::build(settings).value(),
        .verification_key_hex = "",
        .output = output,
    });
    // A task is queued only when a newer record is offered; null, an empty body and a version that
    // is not newer queue nothing and print nothing.
    testing::RecordingRunner runner;
    check_update_feed(context, row.url, runner, {});
    EXPECT_EQ(runner.task_count(), row.tasks);
    // Notices are lines whose first member is false; each failure is one line with true, starting
    // with the common failure prefix.
    EXPECT_EQ(output->lines(), row.lines);
  }
}

}  // namespace
}  // namespace tolmark::updater
