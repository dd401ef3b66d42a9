// The verified download: fetches the executable an update record offers and returns its bytes
// only when the size bound, the SHA-256 digest, the Ed25519 signature over the digest text and
// the release statement signature all hold. Nothing is written to disk here.
//
// Before anything is fetched, the record itself must verify: the digest signature and the
// release statement signature (updater/release_statement.h) made with the update-signing key,
// the release statement naming this product and this build's platform, and the record not past
// its `expires`. The release statement is required unless the context accepts digest-only
// signatures (the build setting TOLMARK_UPDATE_ACCEPT_DIGEST_ONLY_SIGNATURES, for feeds that do
// not produce it yet). A process with raised privileges (set-user-ID and the like) refuses every
// record. Tested by tests/updater/download_test.cc.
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

// Prints the "Securely downloading" line (once the record verified) and the "integrity verified"
// line on the context's output.
// A signalled `stop` ends the download promptly with kCancelled.
Result<ByteBuffer> download_and_verify(const UpdateContext& context, const UpdateMetadata& record,
                                       std::stop_token stop = {});

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_DOWNLOAD_H_
