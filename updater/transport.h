// The transport rule for update downloads: HTTPS, or plain HTTP to this machine only.
// Tested by tests/updater/transport_test.cc.
#ifndef TOLMARK_UPDATER_TRANSPORT_H_
#define TOLMARK_UPDATER_TRANSPORT_H_

#include <string_view>

namespace tolmark::updater {

// True when `url` begins with "https://" (byte for byte), or begins with "http://" followed by
// "127.0.0.1" or "localhost" and then the end, ":" or "/". A plain-HTTP address must also
// really name that host once parsed: "http://127.0.0.1:80@example.com/" passes the prefix test
// but is a request to example.com with a user name, and is refused.
bool is_allowed_download_url(std::string_view url);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_TRANSPORT_H_
