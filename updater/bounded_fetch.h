// One GET whose body is collected in memory within a byte bound, with every way it can end
// turned into an error value in one place: a status outside 200 to 299 (kHttpStatus, with our
// own reason phrase), a declared length over the bound, refused before any of the body is read,
// a running total over the bound, tested before each chunk is kept (both kTooLarge), no
// response (kNetwork), a failed body read (kReadFailed) and cancellation (kCancelled). The
// caller names the texts, since the download and the update feed word them differently.
// Tested by tests/updater/download_test.cc and tests/updater/update_feed_test.cc.
#ifndef TOLMARK_UPDATER_BOUNDED_FETCH_H_
#define TOLMARK_UPDATER_BOUNDED_FETCH_H_

#include <cstdint>
#include <stop_token>
#include <string>

#include "updater/byte_buffer.h"
#include "updater/error.h"
#include "updater/http_client.h"

namespace tolmark::updater {

struct FetchTexts {
  std::string http_error;          // followed by "{code} {reason phrase}"
  std::string declared_too_large;  // the declared length is over the bound
  std::string body_too_large;      // the running total is over the bound
  std::string no_response;         // the request got no response (libcurl's text is the cause)
  std::string read_failed;         // reading the body failed (libcurl's text is the cause)
};

Result<ByteBuffer> fetch_bounded(const HttpClient& client, const std::string& url,
                                 std::uint64_t limit, const FetchTexts& texts,
                                 std::stop_token stop);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_BOUNDED_FETCH_H_
