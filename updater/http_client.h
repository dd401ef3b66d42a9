// The updater's HTTPS client: one GET at a time, its response streamed to a handler chunk by
// chunk. Built on libcurl with certificate and host-name verification on, TLS 1.2 or newer, a
// total time limit per request, and redirects followed (at most kMaxRedirects) only to https://
// addresses. The request itself may be plain HTTP: the caller's transport rule decides that.
//
// The client is a value holding its settings; each get() makes its own libcurl handle, so one
// client may serve several threads at once. libcurl itself is loaded, initialised and checked
// for HTTPS support once, at the first request (updater/curl_library.h), so a run that never
// downloads pays nothing for it; when it cannot be loaded, get() reports kUnavailable with the
// reason.
// Tested by tests/updater/download_test.cc and tests/updater/update_feed_test.cc.
#ifndef TOLMARK_UPDATER_HTTP_CLIENT_H_
#define TOLMARK_UPDATER_HTTP_CLIENT_H_

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>

#include "updater/error.h"

namespace tolmark::updater {

struct HttpClientSettings {
  // Counted from the start of the request until the last byte of the body; none when empty.
  std::optional<std::chrono::seconds> total_timeout = std::chrono::seconds(120);
  // A PEM file of trusted roots; empty means the system's roots. Tests name their own CA.
  std::string ca_bundle;
};

inline constexpr long kMaxRedirects = 5;

// Receives the final response (after any redirects) of one request. An error returned by either
// call ends the request, and get() returns that error unchanged.
class ResponseHandler {
 public:
  virtual ~ResponseHandler() = default;
  // Called once, before any of the body, with the status code and the declared body length:
  // absent when the response declares none, saturated at the largest value when the declared
  // length does not fit in 64 bits (so a length bound refuses it).
  virtual Status on_response(int status, std::optional<std::uint64_t> declared_length) = 0;
  // Called for each piece of the body as it arrives.
  virtual Status on_chunk(std::span<const std::uint8_t> chunk) = 0;
};

class HttpClient {
 public:
  // Fails when the settings are unusable. Touches no libcurl: that waits for the first get().
  static Result<HttpClient> build(HttpClientSettings settings);

  const HttpClientSettings& settings() const { return settings_; }

  // Sends a GET for `url` and streams the final response to `handler`. A signalled `stop`
  // ends the request at libcurl's next progress report (at least once a second). Fails with
  // the handler's own error, kCancelled, kUnavailable (libcurl cannot be loaded), or kNetwork
  // (no final response, or libcurl refused one of our options) / kReadFailed (reading the
  // body failed), these two with libcurl's description as their message.
  // Plain-HTTP requests (to this machine, by the transport rule) never go through a proxy;
  // HTTPS requests use the proxy the environment configures.
  Status get(const std::string& url, ResponseHandler& handler, std::stop_token stop) const;

 private:
  explicit HttpClient(HttpClientSettings settings) : settings_(std::move(settings)) {}
  HttpClientSettings settings_;
};

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_HTTP_CLIENT_H_
