// download_and_verify, in order: version check, transport rule, privilege check, digest
// signature check, release statement check, expiry check, then request, status check,
// declared-length check, body reading with the bound tested before each append, digest check.
// The signatures cover only the record's texts (exactly as received), so they are checked before
// anything is fetched: a record that cannot verify costs no download and makes no request to an
// address of its choosing. The downloaded bytes are bound to the signed digest text by the
// digest check. Record texts are printed through printable(), never raw.
#include "updater/download.h"

#include "base/crypto/sha256.h"
#include "updater/bounded_fetch.h"
#include "updater/digest_text.h"
#include "updater/ed25519.h"
#include "updater/expiry_time.h"
#include "updater/printable.h"
#include "updater/release_statement.h"
#include "updater/transport.h"
#include "updater/version.h"

#ifndef TOLMARK_UPDATE_ACCEPT_DIGEST_ONLY_SIGNATURES
#define TOLMARK_UPDATE_ACCEPT_DIGEST_ONLY_SIGNATURES 0
#endif

namespace tolmark::updater {

bool build_accepts_digest_only_signatures() {
  return TOLMARK_UPDATE_ACCEPT_DIGEST_ONLY_SIGNATURES != 0;
}

namespace {

constexpr char kDash[] = "\xE2\x80\x94";  // U+2014

const FetchTexts& download_texts() {
  static const FetchTexts texts = [] {
    const std::string megabytes = std::to_string(kMaxUpdateBytes >> 20);
    return FetchTexts{
        .http_error = "Update server returned HTTP error: ",
        .declared_too_large = "Update payload exceeds maximum allowed limit (" + megabytes + " MB)",
        .body_too_large = "Update binary download exceeded " + megabytes +
                          " MB safety threshold. Download aborted.",
        .no_response = "Failed to send update download request",
        .read_failed = "Error reading response chunk",
    };
  }();
  return texts;
}

Error release_signature_failed(const std::string& version, std::string cause) {
  return make_error(ErrorCode::kBadReleaseSignature,
                    "[OTA SECURITY] Release statement signature verification FAILED for v" +
                        version + " " + kDash +
                        " release rejected. Possible downgrade, relabelled release or release "
                        "for another product or platform detected.",
                    std::move(cause));
}

// Both signatures, from the record alone: nothing is fetched for a record that cannot verify.
Status check_signatures(const UpdateContext& context, const UpdateMetadata& record) {
  const std::string version = printable(record.version_available);
  if (!record.signature_hex) {
    return make_error(ErrorCode::kSignatureAbsent,
                      "[OTA SECURITY] CRITICAL: Update v" + version + " rejected " + kDash +
                          " Ed25519 signature absent. All OTA binaries MUST carry a "
                          "server-signed Ed25519 signature. Unsigned binary discarded.");
  }
  Status verified = verify_ed25519_signature(context.verification_key_hex(), record.sha256,
                                             *record.signature_hex);
  if (!verified.ok()) {
    return make_error(
        verified.code() == ErrorCode::kBadKey ? ErrorCode::kBadKey : ErrorCode::kBadSignature,
        std::string("[OTA SECURITY] Ed25519 signature verification FAILED ") + kDash +
            " binary rejected and discarded. Possible supply-chain tampering "
            "detected.",
        verified.error().message);
  }
  if (context.accepts_digest_only_signatures() && !record.release_signature_hex) return {};
  if (!record.release_signature_hex) {
    return make_error(ErrorCode::kReleaseSignatureAbsent,
                      "[OTA SECURITY] CRITICAL: Update v" + version + " rejected " + kDash +
                          " release statement signature absent. The version of a binary "
                          "must be signed with it. Unsigned release discarded.");
  }
  const std::optional<std::string_view> expires =
      record.expires ? std::optional<std::string_view>(*record.expires) : std::nullopt;
  verified =
      verify_ed25519_signature(context.verification_key_hex(),
                               release_statement(context.product(), context.target(),
                                                 record.version_available, record.sha256, expires),
                               *record.release_signature_hex);
  if (verified.ok()) return {};
  // The older statement covers no expiry: it can stand only for a record without one.
  if (context.accepts_v1_release_statements() && !record.expires &&
      verify_ed25519_signature(context.verification_key_hex(),
                               release_statement_v1(record.version_available, record.sha256),
                               *record.release_signature_hex)
          .ok()) {
    return {};
  }
  return release_signature_failed(version, verified.error().message);
}

// A record past its `expires` is refused, so a feed cannot serve one signed record for ever.
Status check_expiry(const UpdateMetadata& record) {
  if (!record.expires) return {};
  const std::string version = printable(record.version_available);
  const std::optional<std::chrono::sys_seconds> expires = parse_expiry_time(*record.expires);
  if (!expires) {
    return make_error(ErrorCode::kInvalidRecord, "[OTA SECURITY] Update v" + version +
                                                     " rejected " + kDash + " its expiry time '" +
                                                     printable(*record.expires) +
                                                     "' is not an RFC 3339 date and time.");
  }
  // Compared in seconds: the clock's own nanoseconds overflow for times after 2262.
  if (std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()) >= *expires) {
    return make_error(ErrorCode::kExpired, "[OTA SECURITY] Update v" + version + " rejected " +
                                               kDash + " the record expired at " +
                                               printable(*record.expires) +
                                               ". A feed that still serves it is stale.");
  }
  return {};
}

}  // namespace

Result<ByteBuffer> download_and_verify(const UpdateContext& context, const UpdateMetadata& record,
                                       std::stop_token stop) {
  const std::string version = printable(record.version_available);
  if (!is_newer_version(context.current_version(), record.version_available)) {
    return make_error(ErrorCode::kNotNewer, "Available version '" + version +
                                                "' is not newer than current '" +
                                                printable(context.current_version()) + "'");
  }
  if (!is_allowed_download_url(record.download_url)) {
    return make_error(
        ErrorCode::kInsecureUrl,
        "Insecure download URL rejected. OTA updates must be downloaded over HTTPS: " +
            printable(record.download_url));
  }
  if (context.raised_privileges()) {
    return make_error(ErrorCode::kRaisedPrivileges,
                      "Update v" + version +
                          " refused: this program runs with raised privileges (set-user-ID, "
                          "set-group-ID or file capabilities); update it from a plain start");
  }
  if (Status signed_ok = check_signatures(context, record); !signed_ok.ok()) {
    return signed_ok.error();
  }
  if (Status fresh = check_expiry(record); !fresh.ok()) return fresh.error();
  context.output().out_line("[OTA UPDATER] Securely downloading update binary v" + version +
                            " from " + printable(record.download_url));

  Result<ByteBuffer> body = fetch_bounded(context.http_client(), record.download_url,
                                          kMaxUpdateBytes, download_texts(), std::move(stop));
  if (!body.ok()) return body.error();

  ByteBuffer& bytes = body.value();
  std::string computed = base::hex_digest(base::sha256(bytes.bytes()));
  if (!digest_text_matches(record.sha256, computed)) {
    return make_error(ErrorCode::kDigestMismatch,
                      "Cryptographic integrity mismatch! Expected "
                      "SHA-256: " +
                          printable(record.sha256) + ", Computed: " + computed);
  }
  context.output().out_line("[OTA UPDATER] SHA-256 integrity verified successfully for v" +
                            version + " (" + std::to_string(bytes.size()) + " bytes)");
  return std::move(bytes);
}

}  // namespace tolmark::updater
