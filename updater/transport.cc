/*
 * Applies the download transport rule: https passes outright, while http must pass a loopback
 * prefix test and a parsed-host test.
 */
#include "updater/transport.h"

#include "updater/request_host.h"

namespace tolmark::updater {
namespace {

bool prefix_names_loopback(std::string_view rest) {
  for (std::string_view host : {std::string_view("127.0.0.1"), std::string_view("localhost")}) {
    if (!rest.starts_with(host)) continue;
    std::string_view after = rest.substr(host.size());
    if (after.empty() || after.front() == ':' || after.front() == '/') return true;
  }
  return false;
}

}  // namespace

bool is_allowed_download_url(std::string_view url) {
  if (url.starts_with("https://")) return true;
  if (!url.starts_with("http://")) return false;
  return prefix_names_loopback(url.substr(7)) && request_host_is_loopback(url);
}

}  // namespace tolmark::updater
