// download_and_verify against the loopback server: every refusal of the download and the
// success path, over plain HTTP to the loopback host and over HTTPS with a test CA.
#include "updater/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <thread>

#include "engines/hex_digest.h"
#include "tests/updater/loopback_server.h"
#include "tests/updater/test_signer.h"
#include "updater/http_status.h"
#include "updater/transport.h"

namespace tolmark::updater {
namespace {

using Line = RecordingUpdateOutput::Line;

// The server's test pattern (byte i is i % 251), built once up to one byte over the limit.
std::span<const std::uint8_t> pattern(std::size_t n) {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> all(MAX_UPDATE_BYTES + 1);
    for (std::size_t i = 0; i < 251; ++i) all[i] = static_cast<std::uint8_t>(i);
    for (std::size_t filled = 251; filled < all.size(); filled *= 2) {
      std::size_t count = std::min(filled, all.size() - filled);
      std::memcpy(all.data() + filled, all.data(), count);  // keeps the period: 251 divides filled
    }
    return all;
  }();
  return std::span<const std::uint8_t>(bytes.data(), n);
}

std::string pattern_digest(std::size_t n) {
  static std::map<std::size_t, std::string> cache;
  auto [it, inserted] = cache.try_emplace(n);
  if (inserted) it->second = engines::hex_digest(engines::sha256(pattern(n)));
  return it->second;
}

std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class DownloadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new testing::LoopbackServer();
    signer_ = new testing::TestSigner();
  }
  static void TearDownTestSuite() {
    delete server_;
    delete signer_;
  }

  static std::shared_ptr<UpdateContext> make_context(
      std::shared_ptr<RecordingUpdateOutput> output, std::string ca_bundle,
      std::optional<std::string> key = std::nullopt,
      std::optional<std::chrono::seconds> timeout = std::chrono::seconds(120)) {
    HttpClientSettings settings;
    settings.ca_bundle = std::move(ca_bundle);
    settings.total_timeout = timeout;
    Result<HttpClient> client = HttpClient::build(settings);
    if (!client.ok()) std::abort();
    return std::make_shared<UpdateContext>(UpdateContext::Options{
        .http_client = std::move(client).value(),
        .verification_key_hex = key ? *key : signer_->public_key_hex(),
        .output = std::move(output),
    });
  }

  // A record for `url` whose digest is that of `size` pattern bytes, signed over that text.
  static UpdateMetadata signed_record(const std::string& url, std::size_t size) {
    std::string digest = pattern_digest(size);
    return UpdateMetadata{"0.2.0", url, digest, signer_->sign_hex(digest), false};
  }

  static testing::LoopbackServer* server_;
  static testing::TestSigner* signer_;
};

testing::LoopbackServer* DownloadTest::server_ = nullptr;
testing::TestSigner* DownloadTest::signer_ = nullptr;

constexpr std::size_t kMax = MAX_UPDATE_BYTES;

TEST_F(DownloadTest, Table) {
  const std::string digest = pattern_digest(1000);
  const std::string signature = signer_->sign_hex(digest);
  const std::string other_digest = pattern_digest(999);
  const std::string http = server_->http_url("/bytes/1000");
  const std::string https = server_->https_url("/bytes/1000");
  const std::string insecure =
      "Insecure download URL rejected. OTA updates must be downloaded "
      "over HTTPS: ";
  const std::string signature_failed =
      "[OTA SECURITY] Ed25519 signature verification FAILED \xE2\x80\x94 binary rejected and "
      "discarded. Possible supply-chain tampering detected.";
  auto with = [](UpdateMetadata record, auto change) {
    change(record);
    return record;
  };
  auto record = [&](const std::string& url) { return signed_record(url, 1000); };

  struct Row {
    std::string name;
    UpdateMetadata record;
    std::string error;                              // empty: the download succeeds
    std::size_t size = 1000;                        // bytes returned on success
    bool requested = true;                          // the "Securely downloading" line is printed
    std::string ca = "";                            // empty: the test CA
    std::optional<std::string> key = std::nullopt;  // empty: the test signer's key
    std::string cause_prefix = "";                  // when set, the error's cause starts with it
  };
  std::vector<Row> rows = {
      {"loopback address over plain HTTP", record(http), ""},
      {"loopback name over plain HTTP",
       record("http://localhost:" + std::to_string(server_->http_port()) + "/bytes/1000"), ""},
      {"HTTPS with the test CA", record(https), ""},
      {"HTTPS redirect to HTTPS followed", record(server_->https_url("/redirect?to=" + https)), ""},
      {"exactly the limit, declared", signed_record(server_->http_url("/bytes/157286400"), kMax),
       "", kMax},
      {"exactly the limit, chunked", signed_record(server_->http_url("/chunked/157286400"), kMax),
       "", kMax},
      {"empty body", signed_record(server_->http_url("/bytes/0"), 0), "", 0},
      {"upper-case digest signed as upper case",
       with(record(http),
            [&](UpdateMetadata& r) {
              r.sha256 = upper(digest);
              r.signature_hex = signer_->sign_hex(upper(digest));
            }),
       ""},
      {"digest with white space around it, signed with it",
       with(record(http),
            [&](UpdateMetadata& r) {
              r.sha256 = "\xC2\xA0" + digest + " \n";
              r.signature_hex = signer_->sign_hex(r.sha256);
            }),
       ""},

      {"not newer", with(record(http), [](UpdateMetadata& r) { r.version_available = "0.1.0"; }),
       "Available version '0.1.0' is not newer than current '0.1.0'", 0, false},
      {"upper-case scheme", record("HTTPS://localhost/app"), insecure + "HTTPS://localhost/app", 0,
       false},
      {"ftp", record("ftp://127.0.0.1/app"), insecure + "ftp://127.0.0.1/app", 0, false},
      {"plain HTTP to another host", record("http://example.com/app"),
       insecure + "http://example.com/app", 0, false},
      {"plain HTTP to a name that begins with the loopback name",
       record("http://localhost.example.com/"), insecure + "http://localhost.example.com/", 0,
       false},
      {"plain HTTP to another loopback address", record("http://127.0.0.2/"),
       insecure + "http://127.0.0.2/", 0, false},
      {"plain HTTP to an upper-case loopback name", record("http://LOCALHOST/"),
       insecure + "http://LOCALHOST/", 0, false},
      {"plain HTTP with the loopback address as user name",
       record("http://127.0.0.1:80@example.com/"), insecure + "http://127.0.0.1:80@example.com/", 0,
       false},
      {"connection refused", record("http://127.0.0.1:1/app"),
       "Failed to send update download request"},
      {"certificate from an unknown CA", record(https), "Failed to send update download request", 0,
       true, server_->other_ca_bundle(), std::nullopt, "SSL"},
      {"HTTPS redirect to plain HTTP", record(server_->https_url("/redirect?to=" + http)),
       "Failed to send update download request"},
      {"endless redirects", record(server_->https_url("/loop")),
       "Failed to send update download request", 0, true, "", std::nullopt, "Maximum (5)"},
      {"plain HTTP redirect to plain HTTP", record(server_->http_url("/redirect?to=" + http)),
       "Failed to send update download request"},
      {"404", record(server_->http_url("/status/404")),
       "Update server returned HTTP error: 404 Not Found"},
      {"503", record(server_->https_url("/status/503")),
       "Update server returned HTTP error: 503 Service Unavailable"},
      {"unknown status code", record(server_->http_url("/status/599")),
       "Update server returned HTTP error: 599 <unknown status code>"},
      {"redirect status without a Location", record(server_->http_url("/status/302")),
       "Update server returned HTTP error: 302 Found"},
      {"declared length over the limit", record(server_->http_url("/declare/157286401")),
       "Update payload exceeds maximum allowed limit (150 MB)"},
      {"undeclared body over the limit", record(server_->http_url("/chunked/157286401")),
       "Update binary download exceeded 150 MB safety threshold. Download aborted."},
      {"connection dropped mid-body", record(server_->http_url("/drop/100000")),
       "Error reading response chunk"},
      {"wrong digest", with(record(http), [&](UpdateMetadata& r) { r.sha256 = other_digest; }),
       "Cryptographic integrity mismatch! Expected SHA-256: " + other_digest +
           ", Computed: " + digest},
      {"wrong digest comes before a missing signature",
       with(record(http),
            [&](UpdateMetadata& r) {
              r.sha256 = " " + other_digest;
              r.signature_hex.reset();
            }),
       "Cryptographic integrity mismatch! Expected SHA-256:  " + other_digest +
           ", Computed: " + digest},
      {"digest with a blank inside",
       with(record(http),
            [&](UpdateMetadata& r) { r.sha256 = digest.substr(0, 10) + " " + digest.substr(10); }),
       "Cryptographic integrity mismatch! Expected SHA-256: " + digest.substr(0, 10) + " " +
           digest.substr(10) + ", Computed: " + digest},
      {"missing signature", with(record(http), [](UpdateMetadata& r) { r.signature_hex.reset(); }),
       "[OTA SECURITY] CRITICAL: Update v0.2.0 rejected \xE2\x80\x94 Ed25519 signature absent. "
       "All OTA binaries MUST carry a server-signed Ed25519 signature. Unsigned binary "
       "discarded."},
      {"empty signature", with(record(http), [](UpdateMetadata& r) { r.signature_hex = ""; }),
       signature_failed},
      {"odd-length signature",
       with(record(http), [&](UpdateMetadata& r) { r.signature_hex = signature.substr(1); }),
       signature_failed},
      {"signature of 126 digits",
       with(record(http), [&](UpdateMetadata& r) { r.signature_hex = signature.substr(2); }),
       signature_failed},
      {"signature of 130 digits",
       with(record(http), [&](UpdateMetadata& r) { r.signature_hex = signature + "00"; }),
       signature_failed},
      {"signature over another text",
       with(record(http),
            [&](UpdateMetadata& r) { r.signature_hex = signer_->sign_hex(other_digest); }),
       signature_failed},
      {"upper-case digest signed as lower case",
       with(record(http), [&](UpdateMetadata& r) { r.sha256 = upper(digest); }), signature_failed},
      {"unconfigured verification key", record(http), signature_failed, 0, true, "",
       std::string(""), "Invalid Ed25519 public key length"},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto output = std::make_shared<RecordingUpdateOutput>();
    auto context = make_context(output, row.ca.empty() ? server_->ca_bundle() : row.ca, row.key);
    Result<std::vector<std::uint8_t>> result = download_and_verify(*context, row.record);
    std::vector<Line> expected;
    if (row.requested) {
      expected.push_back({false, "[OTA UPDATER] Securely downloading update binary v0.2.0 from " +
                                     row.record.download_url});
    }
    if (row.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.error().message << " / " << result.error().cause;
      EXPECT_EQ(result.value().size(), row.size);
      std::span<const std::uint8_t> sent = pattern(row.size);
      EXPECT_TRUE(row.size == 0 || std::memcmp(result.value().data(), sent.data(), row.size) == 0);
      expected.push_back({false,
                          "[OTA UPDATER] SHA-256 integrity verified successfully for "
                          "v0.2.0 (" +
                              std::to_string(row.size) + " bytes)"});
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, row.error);
      EXPECT_FALSE(result.error().cancelled);
      EXPECT_TRUE(result.error().cause.starts_with(row.cause_prefix)) << result.error().cause;
    }
    EXPECT_EQ(output->lines(), expected);
  }
}

TEST_F(DownloadTest, StopsWhenTheRuntimeShutsDown) {
  auto output = std::make_shared<RecordingUpdateOutput>();
  auto context = make_context(output, server_->ca_bundle());
  std::stop_source stop;
  std::jthread stopper([&stop] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    stop.request_stop();
  });
  Result<std::vector<std::uint8_t>> result = download_and_verify(
      *context, signed_record(server_->http_url("/slow"), 10), stop.get_token());
  ASSERT_FALSE(result.ok());
  EXPECT_TRUE(result.error().cancelled);
}

TEST_F(DownloadTest, TimeLimitEndsASlowBody) {
  auto output = std::make_shared<RecordingUpdateOutput>();
  auto context = make_context(output, server_->ca_bundle(), std::nullopt, std::chrono::seconds(1));
  Result<std::vector<std::uint8_t>> result =
      download_and_verify(*context, signed_record(server_->http_url("/slow"), 10));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Error reading response chunk");
}

TEST(TransportRuleTest, Table) {
  struct Row {
    const char* url;
    bool allowed;
  };
  const Row rows[] = {
      {"https://updates.example/app", true},
      {"https://", true},
      {"http://127.0.0.1", true},
      {"http://127.0.0.1:8080", true},
      {"http://127.0.0.1/app", true},
      {"http://localhost", true},
      {"http://localhost:1/x", true},
      {"http://localhost/", true},
      {"HTTPS://updates.example/app", false},
      {"Https://updates.example/app", false},
      {"ftp://127.0.0.1/app", false},
      {"http://localhost.example.com/", false},
      {"http://127.0.0.10/", false},
      {"http://127.0.0.1.example.com/", false},
      {"http://localhost@example.com/", false},
      {"http://127.0.0.1:80@example.com/", false},
      {"http://localhost:@example.com/", false},
      {"http://[::1]/", false},
      {" https://updates.example/app", false},
      {"", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.url);
    EXPECT_EQ(is_allowed_download_url(row.url), row.allowed);
  }
}

TEST(StatusTextTest, StandardPhrasesFromOurTable) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(418), "418 I'm a teapot");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
  EXPECT_EQ(status_text(306), "306 <unknown status code>");
}

}  // namespace
}  // namespace tolmark::updater
