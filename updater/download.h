// The verified download: fetches the executable an update record offers and returns its bytes
// only when the size bound, the SHA-256 digest, the Ed25519 signature over the digest text and
// the release statement signature all hold. Nothing is written to disk here.
//
// The release statement: the digest signature alone does not say which version a build is, so
// a validly signed old build could be offered under any version text (a downgrade dressed as an
// upgrade). A record therefore also carries `release_signature_hex`, an Ed25519 signature made
// with the same key over the statement
//     "tolmark-release-v1\n{version_available}\n{sha256}\n"
// (both texts exactly as in the record). It is required unless the context accepts digest-only
// signatures (the build setting TOLMARK_UPDATE_ACCEPT_DIGEST_ONLY_SIGNATURES, for feeds that do
// not produce it yet). Tested by tests/updater/download_test.cc.
#ifndef TOLMARK_UPDATER_DOWNLOAD_H_
#define TOLMARK_UPDATER_DOWNLOAD_H_

#include <cstdint>
#include <stop_token>
#include <string>
#include <string_view>

#include "updater/byte_buffer.h"
#include "updater/error.h"
#include "updater/update_context.h"
#include "updater/update_metadata.h"

namespace tolmark::updater {

// Upper bound for a declared body length and for the downloaded total (150 MiB), inclusive.
inline constexpr std::uint64_t kMaxUpdateBytes = std::uint64_t{150} << 20;

// "tolmark-release-v1\n{version}\n{sha256}\n": the text `release_signature_hex` signs.
std::string release_statement(std::string_view version, std::string_view sha256);

// Prints the "Securely downloading" and "integrity verified" lines on the context's output.
// A signalled `stop` ends the download promptly with kCancelled.
Result<ByteBuffer> download_and_verify(const UpdateContext& context, const UpdateMetadata& record,
                                       std::stop_token stop = {});

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_DOWNLOAD_H_
