// The verified download: fetches the executable an update record offers and returns its bytes
// only when the size bound, the SHA-256 digest and the Ed25519 signature over the digest text
// all hold. Nothing is written to disk here. Tested by tests/updater/download_test.cc.
#ifndef TOLMARK_UPDATER_DOWNLOAD_H_
#define TOLMARK_UPDATER_DOWNLOAD_H_

#include <cstdint>
#include <stop_token>
#include <vector>

#include "updater/result.h"
#include "updater/update_context.h"
#include "updater/update_metadata.h"

namespace tolmark::updater {

// Upper bound for a declared body length and for the downloaded total (150 MiB), inclusive.
inline constexpr std::uint64_t MAX_UPDATE_BYTES = 157286400;
// The figure printed before "MB" in the size messages.
inline constexpr int kUpdateLimitMegabytes = 150;

// Prints the "Securely downloading" and "integrity verified" lines on the context's output.
// A signalled `stop` ends the download promptly with an error whose `cancelled` is set.
Result<std::vector<std::uint8_t>> download_and_verify(const UpdateContext& context,
                                                      const UpdateMetadata& record,
                                                      std::stop_token stop = {});

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_DOWNLOAD_H_
