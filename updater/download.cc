// download_and_verify, in order: version check, transport rule, request, status check,
// declared-length check, body reading with the bound tested before each append, digest check,
// signature check. The signature is verified over the record's `sha256` text exactly as
// received; the downloaded bytes are bound to it through the digest check.
// Tested by tests/updater/download_test.cc.
#include "updater/download.h"

#include "engines/hex_digest.h"
#include "updater/digest_match.h"
#include "updater/ed25519.h"
#include "updater/http_status.h"
#include "updater/transport.h"
#include "updater/version.h"

namespace tolmark::updater {
namespace {

// Collects the body within MAX_UPDATE_BYTES and remembers why it stopped the transfer.
class BoundedBody final : public ResponseHandler {
 public:
  bool on_response(int status, std::optional<std::uint64_t> declared_length) override {
    if (status < 200 || status > 299) {
      refusal_ = "Update server returned HTTP error: " + status_text(status);
      return false;
    }
    if (declared_length && *declared_length > MAX_UPDATE_BYTES) {
      refusal_ = "Update payload exceeds maximum allowed limit (" +
                 std::to_string(kUpdateLimitMegabytes) + " MB)";
      return false;
    }
    if (declared_length) bytes_.reserve(static_cast<std::size_t>(*declared_length));
    return true;
  }

  bool on_chunk(std::span<const std::uint8_t> chunk) override {
    if (bytes_.size() + chunk.size() > MAX_UPDATE_BYTES) {
      refusal_ = "Update binary download exceeded 150 MB safety threshold. Download aborted.";
      return false;
    }
    bytes_.insert(bytes_.end(), chunk.begin(), chunk.end());
    return true;
  }

  const std::string& refusal() const { return refusal_; }
  std::vector<std::uint8_t>& bytes() { return bytes_; }

 private:
  std::string refusal_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace

Result<std::vector<std::uint8_t>> download_and_verify(const UpdateContext& context,
                                                      const UpdateMetadata& record,
                                                      std::stop_token stop) {
  const std::string& version = record.version_available;
  if (!is_newer_version(context.current_version(), version)) {
    return UpdateError{"Available version '" + version + "' is not newer than current '" +
                           context.current_version() + "'",
                       ""};
  }
  if (!is_allowed_download_url(record.download_url)) {
    return UpdateError{
        "Insecure download URL rejected. OTA updates must be downloaded over HTTPS: " +
            record.download_url,
        ""};
  }
  context.output().out_line("[OTA UPDATER] Securely downloading update binary v" + version +
                            " from " + record.download_url);

  BoundedBody body;
  GetResult got = context.http_client().get(record.download_url, body, stop);
  switch (got.outcome) {
    case GetOutcome::kComplete:
      break;
    case GetOutcome::kStoppedByHandler:
      return UpdateError{body.refusal(), ""};
    case GetOutcome::kCancelled:
      return UpdateError{"Update download cancelled", "", /*cancelled=*/true};
    case GetOutcome::kNoResponse:
      return UpdateError{"Failed to send update download request", got.error};
    case GetOutcome::kReadFailed:
      return UpdateError{"Error reading response chunk", got.error};
  }

  std::vector<std::uint8_t>& bytes = body.bytes();
  std::string computed = engines::hex_digest(engines::sha256(bytes));
  if (!digest_text_matches(trim_white_space(record.sha256), computed)) {
    return UpdateError{"Cryptographic integrity mismatch! Expected SHA-256: " + record.sha256 +
                           ", Computed: " + computed,
                       ""};
  }
  if (!record.signature_hex) {
    return UpdateError{"[OTA SECURITY] CRITICAL: Update v" + version +
                           " rejected \xE2\x80\x94 Ed25519 signature absent. All OTA binaries MUST "
                           "carry a server-signed Ed25519 signature. Unsigned binary discarded.",
                       ""};
  }
  Status verified = verify_ed25519_signature(context.verification_key_hex(), record.sha256,
                                             *record.signature_hex);
  if (!verified.ok()) {
    return UpdateError{
        "[OTA SECURITY] Ed25519 signature verification FAILED \xE2\x80\x94 binary "
        "rejected and discarded. Possible supply-chain tampering detected.",
        verified.error().message};
  }
  context.output().out_line("[OTA UPDATER] SHA-256 integrity verified successfully for v" +
                            version + " (" + std::to_string(bytes.size()) + " bytes)");
  return std::move(bytes);
}

}  // namespace tolmark::updater
