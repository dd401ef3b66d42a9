// download_and_verify against the loopback server: every refusal of the download and the
// success path, over plain HTTP to the loopback host and over HTTPS with a test CA, the
// release statement that binds the version to the binary, and the client's handling of
// proxies, refused options and declared lengths beyond 64 bits.
#include "updater/download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <thread>

#include "base/crypto/sha256.h"
#include "tests/support/updater/recording_update_output.h"
#include "tests/updater/loopback_server.h"
#include "tests/updater/test_signer.h"
#include "updater/release_statement.h"

namespace tolmark::updater {
namespace {

using Line = RecordingUpdateOutput::Line;

// The server's test pattern (byte i is i % 251), built once up to one byte over the limit.
std::span<const std::uint8_t> pattern(std::size_t n) {
  static const std::vector<std::uint8_t> bytes = [] {
    std::vector<std::uint8_t> all(kMaxUpdateBytes + 1);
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
  if (inserted) it->second = base::hex_digest(base::sha256(pattern(n)));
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

  struct Setup {
    std::string ca = "";                            // empty: the test CA
    std::optional<std::string> key = std::nullopt;  // empty: the test signer's key
    std::optional<std::chrono::seconds> timeout = std::chrono::seconds(120);
    bool digest_only = false;  // accept records without a release signature
    bool v1 = false;           // accept release signatures over the older statement
    bool privileged = false;   // the process runs with raised privileges
  };

  static std::shared_ptr<UpdateContext> make_context(std::shared_ptr<RecordingUpdateOutput> output,
                                                     const Setup& setup) {
    HttpClientSettings settings;
    settings.ca_bundle = setup.ca.empty() ? server_->ca_bundle() : setup.ca;
    settings.total_timeout = setup.timeout;
    Result<HttpClient> client = HttpClient::build(settings);
    if (!client.ok()) std::abort();
    return std::make_shared<UpdateContext>(UpdateContext::Options{
        .http_client = std::move(client).value(),
        .verification_key_hex = setup.key ? *setup.key : signer_->public_key_hex(),
        .accept_digest_only_signatures = setup.digest_only,
        .accept_v1_release_statements = setup.v1,
        .raised_privileges = setup.privileged,
        .output = std::move(output),
    });
  }

  // The release statement this build verifies, for `version` and `sha256`.
  static std::string statement(const std::string& version, const std::string& sha256,
                               std::optional<std::string> expires = std::nullopt) {
    return release_statement(kProductName, build_release_target(), version, sha256, expires);
  }

  // A record for `url` whose digest is that of `size` pattern bytes, with both signatures.
  static UpdateMetadata signed_record(const std::string& url, std::size_t size,
                                      const std::string& version = "0.2.0") {
    std::string digest = pattern_digest(size);
    return UpdateMetadata{version, url,
                          digest,  signer_->sign_hex(digest),
                          false,   signer_->sign_hex(statement(version, digest))};
  }

  static testing::LoopbackServer* server_;
  static testing::TestSigner* signer_;
};

testing::LoopbackServer* DownloadTest::server_ = nullptr;
testing::TestSigner* DownloadTest::signer_ = nullptr;

constexpr std::size_t kMax = kMaxUpdateBytes;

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
  const std::string release_absent =
      "[OTA SECURITY] CRITICAL: Update v0.2.0 rejected \xE2\x80\x94 release statement signature "
      "absent. The version of a binary must be signed with it. Unsigned release discarded.";
  auto release_failed = [](const std::string& version) {
    return "[OTA SECURITY] Release statement signature verification FAILED for v" + version +
           " \xE2\x80\x94 release rejected. Possible downgrade, relabelled release or release for "
           "another product or platform detected.";
  };
  auto with = [](UpdateMetadata record, auto change) {
    change(record);
    return record;
  };
  auto record = [&](const std::string& url) { return signed_record(url, 1000); };
  // The identity point: a key of small order, with which one fixed signature (R = identity,
  // S = 0) verifies every message.
  const std::string identity_key = "01" + std::string(62, '0');
  const std::string identity_signature = "01" + std::string(126, '0');
  const std::string other_target =
      build_release_target() == "windows-x86_64" ? "linux-x86_64" : "windows-x86_64";
  const UpdateMetadata v1_record = with(record(http), [&](UpdateMetadata& r) {
    r.release_signature_hex = signer_->sign_hex(release_statement_v1("0.2.0", digest));
  });
  // `r` with `sha256` replaced and both signatures made over it.
  auto signed_digest = [&](UpdateMetadata r, const std::string& sha256) {
    r.sha256 = sha256;
    r.signature_hex = signer_->sign_hex(sha256);
    r.release_signature_hex = signer_->sign_hex(statement(r.version_available, sha256));
    return r;
  };
  auto expiring = [&](const std::string& expires) {
    return with(record(http), [&](UpdateMetadata& r) {
      r.expires = expires;
      r.release_signature_hex = signer_->sign_hex(statement("0.2.0", digest, expires));
    });
  };
  using enum ErrorCode;

  struct Row {
    std::string name;
    UpdateMetadata record;
    std::string error;           // empty: the download succeeds
    ErrorCode code = kInternal;  // when it fails
    std::size_t size = 1000;     // bytes returned on success
    bool requested = true;       // the "Securely downloading" line is printed
    Setup setup = {};
    std::string cause_prefix = "";  // when set, the error's cause starts with it
    std::string printed_version = "0.2.0";
  };
  std::vector<Row> rows = {
      {"loopback address over plain HTTP", record(http), ""},
      {"loopback name over plain HTTP",
       record("http://localhost:" + std::to_string(server_->http_port()) + "/bytes/1000"), ""},
      {"HTTPS with the test CA", record(https), ""},
      {"HTTPS redirect to HTTPS followed", record(server_->https_url("/redirect?to=" + https)), ""},
      {"exactly the limit, declared", signed_record(server_->http_url("/bytes/157286400"), kMax),
       "", kInternal, kMax},
      {"exactly the limit, chunked", signed_record(server_->http_url("/chunked/157286400"), kMax),
       "", kInternal, kMax},
      {"empty body", signed_record(server_->http_url("/bytes/0"), 0), "", kInternal, 0},
      {"upper-case digest signed as upper case",
       with(record(http),
            [&](UpdateMetadata& r) {
              r.sha256 = upper(digest);
              r.signature_hex = signer_->sign_hex(upper(digest));
              r.release_signature_hex = signer_->sign_hex(statement("0.2.0", r.sha256));
            }),
       ""},
      {"digest with white space around it, signed with it",
       with(record(http),
            [&](UpdateMetadata& r) {
              r.sha256 = "\xC2\xA0" + digest + " \n";
              r.signature_hex = signer_->sign_hex(r.sha256);
              r.release_signature_hex = signer_->sign_hex(statement("0.2.0", r.sha256));
            }),
       ""},
      {"digest-only signature accepted when the build says so",
       with(record(http), [](UpdateMetadata& r) { r.release_signature_hex.reset(); }), "",
       kInternal, 1000, true, Setup{.digest_only = true}},

      {"not newer", with(record(http), [](UpdateMetadata& r) { r.version_available = "0.1.0"; }),
       "Available version '0.1.0' is not newer than current '0.1.0'", kNotNewer, 0, false},
      {"upper-case scheme", record("HTTPS://localhost/app"), insecure + "HTTPS://localhost/app",
       kInsecureUrl, 0, false},
      {"ftp", record("ftp://127.0.0.1/app"), insecure + "ftp://127.0.0.1/app", kInsecureUrl, 0,
       false},
      {"plain HTTP to another host", record("http://example.com/app"),
       insecure + "http://example.com/app", kInsecureUrl, 0, false},
      {"plain HTTP to a name that begins with the loopback name",
       record("http://localhost.example.com/"), insecure + "http://localhost.example.com/",
       kInsecureUrl, 0, false},
      {"plain HTTP with the loopback address as user name",
       record("http://127.0.0.1:80@example.com/"), insecure + "http://127.0.0.1:80@example.com/",
       kInsecureUrl, 0, false},
      {"control characters in the address are printed escaped",
       record("http://example.com/\x1b[2J\nforged"),
       insecure + "http://example.com/\\u{1b}[2J\\nforged", kInsecureUrl, 0, false},
      {"connection refused", record("http://127.0.0.1:1/app"),
       "Failed to send update download request", kNetwork},
      {"certificate from an unknown CA", record(https), "Failed to send update download request",
       kNetwork, 0, true, Setup{.ca = server_->other_ca_bundle()}, "SSL"},
      {"HTTPS redirect to plain HTTP", record(server_->https_url("/redirect?to=" + http)),
       "Failed to send update download request", kNetwork},
      {"endless redirects", record(server_->https_url("/loop")),
       "Failed to send update download request", kNetwork, 0, true, Setup{}, "Maximum (5)"},
      {"plain HTTP redirect to plain HTTP", record(server_->http_url("/redirect?to=" + http)),
       "Failed to send update download request", kNetwork},
      {"a time limit libcurl refuses fails the request instead of dropping the limit", record(http),
       "Failed to send update download request", kNetwork, 0, true,
       Setup{.timeout = std::chrono::seconds(std::int64_t{1} << 40)},
       "libcurl refused option CURLOPT_TIMEOUT"},
      {"404", record(server_->http_url("/status/404")),
       "Update server returned HTTP error: 404 Not Found", kHttpStatus},
      {"503", record(server_->https_url("/status/503")),
       "Update server returned HTTP error: 503 Service Unavailable", kHttpStatus},
      {"unknown status code", record(server_->http_url("/status/599")),
       "Update server returned HTTP error: 599 <unknown status code>", kHttpStatus},
      {"redirect status without a Location", record(server_->http_url("/status/302")),
       "Update server returned HTTP error: 302 Found", kHttpStatus},
      {"declared length over the limit", record(server_->http_url("/declare/157286401")),
       "Update payload exceeds maximum allowed limit (150 MB)", kTooLarge},
      {"declared length of 2^63", record(server_->http_url("/declare/9223372036854775808")),
       "Update payload exceeds maximum allowed limit (150 MB)", kTooLarge},
      {"declared length beyond 64 bits", record(server_->http_url("/declare/36893488147419103232")),
       "Update payload exceeds maximum allowed limit (150 MB)", kTooLarge},
      {"undeclared body over the limit", record(server_->http_url("/chunked/157286401")),
       "Update binary download exceeded 150 MB safety threshold. Download aborted.", kTooLarge},
      {"connection dropped mid-body", record(server_->http_url("/drop/100000")),
       "Error reading response chunk", kReadFailed},
      // A mirror that serves other bytes than the signed digest names.
      {"wrong digest", signed_digest(record(http), other_digest),
       "Cryptographic integrity mismatch! Expected SHA-256: " + other_digest +
           ", Computed: " + digest,
       kDigestMismatch},
      {"a missing signature is refused before anything is fetched",
       with(record(http),
            [&](UpdateMetadata& r) {
              r.sha256 = " " + other_digest;
              r.signature_hex.reset();
            }),
       "[OTA SECURITY] CRITICAL: Update v0.2.0 rejected \xE2\x80\x94 Ed25519 signature absent. "
       "All OTA binaries MUST carry a server-signed Ed25519 signature. Unsigned binary "
       "discarded.",
       kSignatureAbsent, 0, false},
      {"digest with a blank inside",
       signed_digest(record(http), digest.substr(0, 10) + " " + digest.substr(10)),
       "Cryptographic integrity mismatch! Expected SHA-256: " + digest.substr(0, 10) + " " +
           digest.substr(10) + ", Computed: " + digest,
       kDigestMismatch},
      {"missing signature", with(record(http), [](UpdateMetadata& r) { r.signature_hex.reset(); }),
       "[OTA SECURITY] CRITICAL: Update v0.2.0 rejected \xE2\x80\x94 Ed25519 signature absent. "
       "All OTA binaries MUST carry a server-signed Ed25519 signature. Unsigned binary "
       "discarded.",
       kSignatureAbsent, 0, false},
      {"empty signature", with(record(http), [](UpdateMetadata& r) { r.signature_hex = ""; }),
       signature_failed, kBadSignature, 0, false},
      {"odd-length signature",
       with(record(http), [&](UpdateMetadata& r) { r.signature_hex = signature.substr(1); }),
       signature_failed, kBadSignature, 0, false},
      {"signature of 126 digits",
       with(record(http), [&](UpdateMetadata& r) { r.signature_hex = signature.substr(2); }),
       signature_failed, kBadSignature, 0, false},
      {"signature of 130 digits",
       with(record(http), [&](UpdateMetadata& r) { r.signature_hex = signature + "00"; }),
       signature_failed, kBadSignature, 0, false},
      {"signature over another text",
       with(record(http),
            [&](UpdateMetadata& r) { r.signature_hex = signer_->sign_hex(other_digest); }),
       signature_failed, kBadSignature, 0, false},
      {"upper-case digest signed as lower case",
       with(record(http), [&](UpdateMetadata& r) { r.sha256 = upper(digest); }), signature_failed,
       kBadSignature, 0, false},
      {"unconfigured verification key", record(http), signature_failed, kBadKey, 0, false,
       Setup{.key = ""}, "Invalid Ed25519 public key length"},
      {"a key of small order is refused, not trusted",
       with(record(http),
            [&](UpdateMetadata& r) {
              r.signature_hex = identity_signature;
              r.release_signature_hex = identity_signature;
            }),
       signature_failed, kBadKey, 0, false, Setup{.key = identity_key},
       "Invalid Ed25519 verifying key point: point of small order"},
      {"release signature absent",
       with(record(http), [](UpdateMetadata& r) { r.release_signature_hex.reset(); }),
       release_absent, kReleaseSignatureAbsent, 0, false},
      {"release signature malformed",
       with(record(http), [](UpdateMetadata& r) { r.release_signature_hex = "zz"; }),
       release_failed("0.2.0"), kBadReleaseSignature, 0, false, Setup{}, "Invalid signature hex"},
      {"a signed old build relabelled as a newer version",
       with(signed_record(http, 1000, "0.0.9"),
            [](UpdateMetadata& r) { r.version_available = "99.0.0"; }),
       release_failed("99.0.0"), kBadReleaseSignature, 0, false, Setup{},
       "Ed25519 cryptographic signature mismatch", "99.0.0"},
      {"the release signature does not stand in for the digest signature",
       with(record(http), [](UpdateMetadata& r) { r.signature_hex.reset(); }),
       "[OTA SECURITY] CRITICAL: Update v0.2.0 rejected \xE2\x80\x94 Ed25519 signature absent. "
       "All OTA binaries MUST carry a server-signed Ed25519 signature. Unsigned binary "
       "discarded.",
       kSignatureAbsent, 0, false, Setup{.digest_only = true}},

      // A record that cannot verify makes no request, whatever address it names.
      {"junk signatures with an address of the record's choosing",
       with(record("http://127.0.0.1:1/any/path"),
            [](UpdateMetadata& r) {
              r.signature_hex = std::string(128, '0');
              r.release_signature_hex = std::string(128, '0');
            }),
       signature_failed, kBadSignature, 0, false},
      {"a record that can never verify costs no download",
       with(signed_record(server_->http_url("/bytes/157286400"), kMax),
            [](UpdateMetadata& r) { r.release_signature_hex = std::string(128, 'a'); }),
       release_failed("0.2.0"), kBadReleaseSignature, 0, false},

      // The release statement names the product and the platform.
      {"a genuinely signed release for another platform",
       with(record(http),
            [&](UpdateMetadata& r) {
              r.release_signature_hex =
                  signer_->sign_hex(release_statement(kProductName, other_target, "0.2.0", digest));
            }),
       release_failed("0.2.0"), kBadReleaseSignature, 0, false},
      {"a genuinely signed release of another product",
       with(record(http),
            [&](UpdateMetadata& r) {
              r.release_signature_hex = signer_->sign_hex(
                  release_statement("tolmark-scan", build_release_target(), "0.2.0", digest));
            }),
       release_failed("0.2.0"), kBadReleaseSignature, 0, false},
      {"the older statement is refused by default", v1_record, release_failed("0.2.0"),
       kBadReleaseSignature, 0, false},
      {"the older statement is accepted when the build says so", v1_record, "", kInternal, 1000,
       true, Setup{.v1 = true}},
      {"the older statement never covers an expiry",
       with(v1_record, [](UpdateMetadata& r) { r.expires = "2999-01-01T00:00:00Z"; }),
       release_failed("0.2.0"), kBadReleaseSignature, 0, false, Setup{.v1 = true}},

      // Expiry.
      {"an expiry in the future, signed", expiring("2999-12-31T23:59:59+05:30"), ""},
      {"an expired record", expiring("2020-01-01T00:00:00Z"),
       "[OTA SECURITY] Update v0.2.0 rejected \xE2\x80\x94 the record expired at "
       "2020-01-01T00:00:00Z. A feed that still serves it is stale.",
       kExpired, 0, false},
      {"an expiry that is not an RFC 3339 date-time", expiring("2999-12-31"),
       "[OTA SECURITY] Update v0.2.0 rejected \xE2\x80\x94 its expiry time '2999-12-31' is not "
       "an RFC 3339 date and time.",
       kInvalidRecord, 0, false},
      {"an expiry removed from a signed record",
       with(expiring("2020-01-01T00:00:00Z"), [](UpdateMetadata& r) { r.expires.reset(); }),
       release_failed("0.2.0"), kBadReleaseSignature, 0, false},
      {"an expiry moved later in a signed record",
       with(expiring("2020-01-01T00:00:00Z"),
            [](UpdateMetadata& r) { r.expires = "2999-01-01T00:00:00Z"; }),
       release_failed("0.2.0"), kBadReleaseSignature, 0, false},

      {"a process with raised privileges refuses every record", record(http),
       "Update v0.2.0 refused: this program runs with raised privileges (set-user-ID, "
       "set-group-ID or file capabilities); update it from a plain start",
       kRaisedPrivileges, 0, false, Setup{.privileged = true}},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    auto output = std::make_shared<RecordingUpdateOutput>();
    auto context = make_context(output, row.setup);
    Result<ByteBuffer> result = download_and_verify(*context, row.record);
    std::vector<Line> expected;
    if (row.requested) {
      expected.push_back({false, "[OTA UPDATER] Securely downloading update binary v" +
                                     row.printed_version + " from " + row.record.download_url});
    }
    if (row.error.empty()) {
      ASSERT_TRUE(result.ok()) << result.error().message << " / " << result.error().cause;
      EXPECT_EQ(result.value().size(), row.size);
      // Never more held than the bound, even for a body of unknown length.
      EXPECT_LE(result.value().capacity(), kMax);
      std::span<const std::uint8_t> sent = pattern(row.size);
      EXPECT_TRUE(row.size == 0 || std::memcmp(result.value().data(), sent.data(), row.size) == 0);
      expected.push_back({false,
                          "[OTA UPDATER] SHA-256 integrity verified successfully for "
                          "v0.2.0 (" +
                              std::to_string(row.size) + " bytes)"});
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, row.error);
      EXPECT_EQ(result.code(), row.code);
      EXPECT_TRUE(result.error().cause.starts_with(row.cause_prefix)) << result.error().cause;
    }
    EXPECT_EQ(output->lines(), expected);
  }
}

TEST_F(DownloadTest, RecordTextsArePrintedWithControlCharactersEscaped) {
  auto output = std::make_shared<RecordingUpdateOutput>();
  auto context = make_context(output, {});
  const std::string version = "0.2.0\n[OTA UPDATER] Atomic binary swap successful\x1b[8m";
  UpdateMetadata offered = signed_record(server_->http_url("/bytes/1000"), 1000, version);
  Result<ByteBuffer> result = download_and_verify(*context, offered);
  ASSERT_FALSE(result.ok());
  const std::string shown = "0.2.0\\n[OTA UPDATER] Atomic binary swap successful\\u{1b}[8m";
  EXPECT_EQ(result.error().message,
            "Available version '" + shown + "' is not newer than current '0.1.0'");
  EXPECT_EQ(output->lines(), std::vector<Line>{});
}

// Plain HTTP is admitted only to this machine; a proxy named by the environment must not carry
// it elsewhere. (The proxy here is a closed port: a request sent to it would fail.)
TEST_F(DownloadTest, PlainHttpToThisMachineBypassesEnvironmentProxies) {
  struct ScopedProxy {
    ScopedProxy() {
      for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::setenv(name, "http://127.0.0.1:1", 1);
      }
    }
    ~ScopedProxy() {
      for (const char* name : {"http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY"}) {
        ::unsetenv(name);
      }
    }
  } proxy;
  auto output = std::make_shared<RecordingUpdateOutput>();
  auto context = make_context(output, {});
  Result<ByteBuffer> result =
      download_and_verify(*context, signed_record(server_->http_url("/bytes/1000"), 1000));
  ASSERT_TRUE(result.ok()) << result.error().message << " / " << result.error().cause;
  EXPECT_EQ(result.value().size(), 1000u);
}

TEST_F(DownloadTest, StopsWhenTheRuntimeShutsDown) {
  auto output = std::make_shared<RecordingUpdateOutput>();
  auto context = make_context(output, {});
  std::stop_source stop;
  // The shutdown comes once the download has begun (its line is out), however busy the machine.
  std::jthread stopper([&stop, output] {
    while (output->lines().empty()) std::this_thread::yield();
    stop.request_stop();
  });
  Result<ByteBuffer> result = download_and_verify(
      *context, signed_record(server_->http_url("/slow"), 10), stop.get_token());
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.code(), ErrorCode::kCancelled);
}

// The slow body never ends by itself, so only the time limit can end this download. The limit
// covers connecting and the headers too; it is set far beyond what they take on a busy machine,
// and the cause shows the cut came in the body, after the headers and some of its bytes.
TEST_F(DownloadTest, TimeLimitEndsASlowBody) {
  auto output = std::make_shared<RecordingUpdateOutput>();
  auto context = make_context(output, Setup{.timeout = std::chrono::seconds(5)});
  Result<ByteBuffer> result =
      download_and_verify(*context, signed_record(server_->http_url("/slow"), 10));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Error reading response chunk");
  EXPECT_EQ(result.code(), ErrorCode::kReadFailed);
  EXPECT_TRUE(std::regex_match(
      result.error().cause,
      std::regex("Operation timed out after [0-9]+ milliseconds with [1-9][0-9]* out of 1000000 "
                 "bytes received")))
      << result.error().cause;
}

TEST(ReleaseStatementTest, ExactText) {
  EXPECT_EQ(release_statement("brisvane-tolmark", "linux-x86_64", "0.2.0", "AB12 "),
            "tolmark-release-v2\nbrisvane-tolmark\nlinux-x86_64\n0.2.0\nAB12 \n");
  EXPECT_EQ(release_statement("brisvane-tolmark", "windows-x86_64", "0.2.0", "ab",
                              "2027-01-31T12:00:00Z"),
            "tolmark-release-v2\nbrisvane-tolmark\nwindows-x86_64\n0.2.0\nab\n"
            "2027-01-31T12:00:00Z\n");
  EXPECT_EQ(release_statement_v1("0.2.0", "AB12 "), "tolmark-release-v1\n0.2.0\nAB12 \n");
}

TEST(ReleaseStatementTest, BuildNamesThisPlatform) {
#if defined(_WIN32)
  EXPECT_EQ(build_release_target(), "windows-x86_64");
#elif defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(build_release_target(), "linux-x86_64");
#endif
}

}  // namespace
}  // namespace tolmark::updater
