// libcurl behind the ResponseHandler interface, called through the table of curl_library.h
// (loaded at the first request, never at start-up).
//
// Which response is "final": with redirects followed, libcurl hands every response's header
// lines to the header callback. A response counts as final when its header block ends and it is
// neither informational (1xx) nor a redirect that libcurl will follow (3xx with a Location).
// The handler sees the status and declared length at that moment, before any body byte, so a
// refused status or an oversized declared length stops the transfer without reading the body.
// Should libcurl deliver body bytes or finish without our having seen that moment, the write
// callback and the end of get() make the same call from libcurl's own figures.
#include "updater/http_client.h"

#include <curl/curl.h>

#include <memory>
#include <string_view>

#include "updater/curl_library.h"

namespace tolmark::updater {
namespace {

struct CurlDeleter {
  decltype(&::curl_easy_cleanup) cleanup;
  void operator()(CURL* curl) const { cleanup(curl); }
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

// State of one transfer, shared with libcurl's callbacks.
class Transfer {
 public:
  Transfer(const CurlLibrary& lib, CURL* curl, ResponseHandler& handler, std::stop_token stop)
      : lib_(lib), curl_(curl), handler_(handler), stop_(std::move(stop)) {}

  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<Transfer*>(self)->header_line(std::string_view(data, size * count));
  }
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self) {
    return static_cast<Transfer*>(self)->body(data, size * count);
  }
  static int on_progress(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(self)->stop_.stop_requested() ? 1 : 0;
  }

  // Called after curl_easy_perform returned CURLE_OK.
  bool finish_response() {
    if (final_seen_) return !stopped_by_handler_;
    return deliver_final(libcurl_status(), declared_length());
  }

  bool final_seen() const { return final_seen_; }
  bool stopped_by_handler() const { return stopped_by_handler_; }
  bool cancelled() const { return stop_.stop_requested(); }

 private:
  std::size_t header_line(std::string_view line) {
    if (final_seen_) return line.size();  // trailers after the body
    if (line.starts_with("HTTP/")) {
      status_ = parse_status(line);
      location_seen_ = false;
      return line.size();
    }
    if (starts_with_ignoring_case(line, "location:")) {
      location_seen_ = line.find_first_not_of(" \t\r\n", 9) != std::string_view::npos;
      return line.size();
    }
    if (line != "\r\n" && line != "\n") return line.size();
    if (status_ < 200) return line.size();
    if (status_ >= 300 && status_ < 400 && location_seen_) return line.size();
    if (!deliver_final(status_, declared_length())) return 0;  // 0 ends the transfer
    return line.size();
  }

  std::size_t body(const char* data, std::size_t length) {
    if (stop_.stop_requested()) return 0;
    if (!final_seen_ && !deliver_final(libcurl_status(), declared_length())) return 0;
    if (length == 0) return 0;
    if (!handler_.on_chunk(
            std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), length))) {
      stopped_by_handler_ = true;
      return 0;
    }
    return length;
  }

  bool deliver_final(int status, std::optional<std::uint64_t> declared) {
    final_seen_ = true;
    if (!handler_.on_response(status, declared)) stopped_by_handler_ = true;
    return !stopped_by_handler_;
  }

  // "HTTP/1.1 404 Not Found": the three digits after the first blank.
  static int parse_status(std::string_view line) {
    std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos || line.size() < blank + 4) return 0;
    int code = 0;
    for (std::size_t i = blank + 1; i < blank + 4; ++i) {
      if (line[i] < '0' || line[i] > '9') return 0;
      code = code * 10 + (line[i] - '0');
    }
    return code;
  }

  int libcurl_status() const {
    long code = 0;
    lib_.easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &code);
    return static_cast<int>(code);
  }

  std::optional<std::uint64_t> declared_length() const {
    curl_off_t length = -1;
    if (lib_.easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK ||
        length < 0) {
      return std::nullopt;
    }
    return static_cast<std::uint64_t>(length);
  }

  const CurlLibrary& lib_;
  CURL* curl_;
  ResponseHandler& handler_;
  std::stop_token stop_;
  int status_ = 0;
  bool location_seen_ = false;
  bool final_seen_ = false;
  bool stopped_by_handler_ = false;
};

}  // namespace

Result<HttpClient> HttpClient::build(HttpClientSettings settings) {
  if (settings.total_timeout && settings.total_timeout->count() <= 0) {
    return UpdateError{"HTTPS client time limit must be positive", ""};
  }
  return HttpClient(std::move(settings));
}

GetResult HttpClient::get(const std::string& url, ResponseHandler& handler,
                          std::stop_token stop) const {
  Result<const CurlLibrary*> loaded = curl_library();
  if (!loaded.ok()) return {GetOutcome::kNoResponse, loaded.error().message};
  const CurlLibrary& lib = *loaded.value();
  std::unique_ptr<CURL, CurlDeleter> handle(lib.easy_init(), CurlDeleter{lib.easy_cleanup});
  if (!handle) return {GetOutcome::kNoResponse, "libcurl could not create a request handle"};
  CURL* curl = handle.get();
  Transfer transfer(lib, curl, handler, stop);
  char error_text[CURL_ERROR_SIZE] = {};

  lib.easy_setopt(curl, CURLOPT_URL, url.c_str());
  lib.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  lib.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for timeouts
  lib.easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
  // The transport rule has already admitted the address; redirects may only lead to https.
  lib.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  lib.easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  lib.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  lib.easy_setopt(curl, CURLOPT_MAXREDIRS, kMaxRedirects);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  lib.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  lib.easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  lib.easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  if (!settings_.ca_bundle.empty()) {
    lib.easy_setopt(curl, CURLOPT_CAINFO, settings_.ca_bundle.c_str());
  }
  if (settings_.total_timeout) {
    lib.easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(settings_.total_timeout->count()));
  }
  lib.easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  lib.easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
  lib.easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  lib.easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  lib.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  lib.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
  lib.easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);

  CURLcode code = lib.easy_perform(curl);
  if (code == CURLE_OK) {
    if (!transfer.finish_response()) return {GetOutcome::kStoppedByHandler, ""};
    return {GetOutcome::kComplete, ""};
  }
  if (transfer.stopped_by_handler()) return {GetOutcome::kStoppedByHandler, ""};
  if (transfer.cancelled()) return {GetOutcome::kCancelled, ""};
  std::string error = error_text[0] != '\0' ? error_text : lib.easy_strerror(code);
  return {transfer.final_seen() ? GetOutcome::kReadFailed : GetOutcome::kNoResponse, error};
}

}  // namespace tolmark::updater
