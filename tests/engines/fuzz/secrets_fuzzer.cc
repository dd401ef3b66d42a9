// libFuzzer harness for the secrets catalogue and its checks: any bytes as one line. Whatever
// the bytes:
//   - the catalogue's settled matches lie inside the line, are non-empty, never overlap, name a
//     row, and carry a reason exactly when rejected;
//   - each check runs on every value (and on the whole line) without reading outside it, and a
//     passed GitHub checksum is one that base62(crc32) rebuilds;
//   - base64 decoding gives at most three bytes per four characters.
// A broken invariant aborts, which libFuzzer reports as a crash with the input saved.
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engines/secret_catalogue.h"
#include "engines/secret_checks.h"

namespace {

using tolmark::engines::CheckOutcome;
using tolmark::engines::Confidence;
using tolmark::engines::Rejection;
using tolmark::engines::SecretCatalogue;
using tolmark::engines::SecretCheck;
using tolmark::engines::SecretMatch;

void require(bool holds) {
  if (!holds) std::abort();
}

constexpr SecretCheck kChecks[] = {
    SecretCheck::kGitHubCrc32,      SecretCheck::kAwsKeyId,     SecretCheck::kJwt,
    SecretCheck::kPrivateKeyBlock,  SecretCheck::kOpenAiMarker, SecretCheck::kBasicAuth,
    SecretCheck::kBase64PrivateKey,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const SecretCatalogue catalogue;
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  std::vector<SecretMatch> matches;
  catalogue.scan(line, tolmark::engines::RuleMask(), matches);
  for (std::size_t i = 0; i < matches.size(); ++i) {
    const SecretMatch& m = matches[i];
    require(m.row < catalogue.size() && m.begin < m.end && m.end <= line.size());
    require((m.confidence == Confidence::kRejected) == (m.rejection != Rejection::kNone));
    for (std::size_t j = 0; j < i; ++j) {
      require(matches[j].end <= m.begin || m.end <= matches[j].begin);
    }
    for (const SecretCheck check : kChecks) {
      (void)tolmark::engines::run_secret_check(check, line, m.begin, m.end);
    }
  }
  for (const SecretCheck check : kChecks) {
    const CheckOutcome outcome = tolmark::engines::run_secret_check(check, line, 0, line.size());
    if (check == SecretCheck::kGitHubCrc32 && outcome == CheckOutcome::kPassed) {
      require(line.substr(34) ==
              tolmark::engines::base62(tolmark::engines::crc32(line.substr(4, 30)), 6));
    }
  }
  if (const auto decoded = tolmark::engines::decode_base64(line)) {
    require(decoded->size() <= line.size() / 4 * 3 + 2);
  }
  (void)tolmark::engines::looks_like_placeholder(line, true);
  (void)tolmark::engines::shannon_entropy(line);
  return 0;
}
