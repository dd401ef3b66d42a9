// How the platform's HTTP client reads the host of an address: libcurl's URL parser on Linux
// (request_host_curl.cc), WinHttpCrackUrl on Windows (request_host_winhttp.cc). The transport
// rule (transport.h) asks it so that the host checked is the host the request really goes to.
#ifndef TOLMARK_UPDATER_REQUEST_HOST_H_
#define TOLMARK_UPDATER_REQUEST_HOST_H_

#include <string_view>

namespace tolmark::updater {

// True when a request to `url` would go to "127.0.0.1" or "localhost" itself, with no user part
// in the address. An address the client cannot parse at all also gives true: the request itself
// then fails as "no response", which names the reason.
bool request_host_is_loopback(std::string_view url);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_REQUEST_HOST_H_
