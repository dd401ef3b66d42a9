// libcurl's reading of an address (curl_url), through the table of curl_library.h.
#include <curl/curl.h>

#include <memory>
#include <string>

#include "updater/curl_library.h"
#include "updater/request_host.h"

namespace tolmark::updater {
namespace {

struct UrlDeleter {
  decltype(&::curl_url_cleanup) cleanup;
  void operator()(CURLU* url) const { cleanup(url); }
};
struct TextDeleter {
  decltype(&::curl_free) free;
  void operator()(char* text) const { free(text); }
};

}  // namespace

bool request_host_is_loopback(std::string_view url) {
  Result<const CurlLibrary*> loaded = curl_library();
  // Without libcurl no request can be sent at all: let it fail as "no response", which carries
  // the reason libcurl could not be loaded.
  if (!loaded.ok()) return true;
  const CurlLibrary& lib = *loaded.value();
  std::unique_ptr<CURLU, UrlDeleter> parsed(lib.url(), UrlDeleter{lib.url_cleanup});
  if (!parsed) return false;
  std::string text(url);
  if (lib.url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return true;  // unparsable: let the request fail as "no response"
  }
  char* user = nullptr;
  if (lib.url_get(parsed.get(), CURLUPART_USER, &user, 0) == CURLUE_OK) {
    lib.free(user);
    return false;
  }
  char* host = nullptr;
  if (lib.url_get(parsed.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK) return false;
  std::unique_ptr<char, TextDeleter> owned(host, TextDeleter{lib.free});
  std::string_view name(host);
  return name == "127.0.0.1" || name == "localhost";
}

}  // namespace tolmark::updater
