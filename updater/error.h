// The updater's failures as values: base::Error with the code enum below. The code is what
// callers and tests branch on; the message is the text printed after the failing phase's prefix,
// and the cause (a system or library description) is kept for debugging and never printed.
// No exceptions cross the component's boundary.
#ifndef TOLMARK_UPDATER_ERROR_H_
#define TOLMARK_UPDATER_ERROR_H_

#include <string>

#include "base/error.h"

namespace tolmark::updater {

enum class ErrorCode {
  kNotNewer,                // the offered version is not newer than the running one
  kInsecureUrl,             // the address breaks the transport rule
  kNetwork,                 // no response: bad address, connection, TLS, redirect, time limit
  kReadFailed,              // the response arrived but reading its body failed
  kHttpStatus,              // the final status is outside 200 to 299
  kTooLarge,                // the declared or received body is over its bound
  kDigestMismatch,          // the bytes' SHA-256 differs from the record's digest text
  kSignatureAbsent,         // the record carries no digest signature
  kBadSignature,            // a signature is malformed or does not verify
  kReleaseSignatureAbsent,  // the record carries no release statement signature
  kBadReleaseSignature,     // the release statement signature is malformed or does not verify
  kExpired,                 // the record's `expires` time has passed
  kRaisedPrivileges,        // the process runs set-user-ID or alike: no update task runs
  kBadKey,                  // the verification key is malformed, not a point or of small order
  kInvalidRecord,           // the update record breaks the JSON reading rules
  kSwapFailed,              // the executable swap failed (and was rolled back)
  kRollbackFailed,          // the swap failed and so did its rollback
  kSwapSkipped,             // the executable path no longer names the running program
  kCancelled,               // the runtime shut down; not reported at all
  kUnavailable,             // libcurl cannot be loaded or used
  kInvalidSettings,         // the HTTPS client's settings are unusable
  kInternal,                // a library call failed that only fails when resources run out
};

using Error = base::Error<ErrorCode>;
template <typename T>
using Result = base::Result<T, ErrorCode>;
using Status = base::Result<void, ErrorCode>;

inline Error make_error(ErrorCode code, std::string message, std::string cause = {}) {
  return base::make_error(code, std::move(message), std::move(cause));
}

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_ERROR_H_
