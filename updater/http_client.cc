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

#include <limits>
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
    if (final_seen_) return !stopped_by_handler();
    return deliver_final(libcurl_status(), libcurl_declared_length());
  }

  bool final_seen() const { return final_seen_; }
  bool stopped_by_handler() const { return !handler_status_.ok(); }
  const Status& handler_status() const { return handler_status_; }
  bool cancelled() const { return stop_.stop_requested(); }

 private:
  std::size_t header_line(std::string_view line) {
    if (final_seen_) return line.size();  // trailers after the body
    if (line.starts_with("HTTP/")) {
      status_ = parse_status(line);
      location_seen_ = false;
      declared_.reset();
      return line.size();
    }
    if (starts_with_ignoring_case(line, "location:")) {
      location_seen_ = line.find_first_not_of(" \t\r\n", 9) != std::string_view::npos;
      return line.size();
    }
    if (starts_with_ignoring_case(line, "content-length:")) {
      declared_ = parse_declared_length(line.substr(15));
      return line.size();
    }
    if (line != "\r\n" && line != "\n") return line.size();
    if (status_ < 200) return line.size();
    if (status_ >= 300 && status_ < 400 && location_seen_) return line.size();
    if (!deliver_final(status_, declared_)) return 0;  // 0 ends the transfer
    return line.size();
  }

  std::size_t body(const char* data, std::size_t length) {
    if (stop_.stop_requested()) return 0;
    if (!final_seen_ && !deliver_final(libcurl_status(), libcurl_declared_length())) return 0;
    if (length == 0) return 0;
    handler_status_ = handler_.on_chunk(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(data), length));
    return handler_status_.ok() ? length : 0;
  }

  bool deliver_final(int status, std::optional<std::uint64_t> declared) {
    final_seen_ = true;
    handler_status_ = handler_.on_response(status, declared);
    return handler_status_.ok();
  }

  // The value of a Content-Length header as we read it ourselves: libcurl reports a length that
  // does not fit its signed 64-bit type as "unknown", which would let an oversized body through
  // the declared-length check. Digits that overflow 64 bits saturate; anything but digits
  // (libcurl itself refuses such a response) also counts as over every bound.
  static std::uint64_t parse_declared_length(std::string_view value) {
    constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();
    std::size_t first = value.find_first_not_of(" \t");
    std::size_t last = value.find_last_not_of(" \t\r\n");
    if (first == std::string_view::npos || last == std::string_view::npos) return kSaturated;
    value = value.substr(first, last - first + 1);
    std::uint64_t length = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return kSaturated;
      std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
      if (length > (kSaturated - digit) / 10) return kSaturated;
      length = length * 10 + digit;
    }
    return length;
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

  std::optional<std::uint64_t> libcurl_declared_length() const {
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
  std::optional<std::uint64_t> declared_;  // of the response whose headers are being read
  bool final_seen_ = false;
  Status handler_status_;
};

// Sets every option of one request, stopping at the first that libcurl refuses: a refused
// option (a time limit out of libcurl's range, an unknown protocol name) must fail the request
// rather than send it with weaker settings.
class Options {
 public:
  Options(const CurlLibrary& lib, CURL* curl) : lib_(lib), curl_(curl) {}
  template <typename Value>
  Options& set(CURLoption option, const char* name, Value value) {
    if (code_ == CURLE_OK) {
      code_ = lib_.easy_setopt(curl_, option, value);
      if (code_ != CURLE_OK) failed_ = name;
    }
    return *this;
  }
  Status status() const {
    if (code_ == CURLE_OK) return {};
    return make_error(ErrorCode::kNetwork, std::string("libcurl refused option ") + failed_ + ": " +
                                               lib_.easy_strerror(code_));
  }

 private:
  const CurlLibrary& lib_;
  CURL* curl_;
  CURLcode code_ = CURLE_OK;
  const char* failed_ = "";
};

}  // namespace

Result<HttpClient> HttpClient::build(HttpClientSettings settings) {
  if (settings.total_timeout && settings.total_timeout->count() <= 0) {
    return make_error(ErrorCode::kInvalidSettings, "HTTPS client time limit must be positive");
  }
  return HttpClient(std::move(settings));
}

Status HttpClient::get(const std::string& url, ResponseHandler& handler,
                       std::stop_token stop) const {
  Result<const CurlLibrary*> loaded = curl_library();
  if (!loaded.ok()) return loaded.error();
  const CurlLibrary& lib = *loaded.value();
  std::unique_ptr<CURL, CurlDeleter> handle(lib.easy_init(), CurlDeleter{lib.easy_cleanup});
  if (!handle) {
    return make_error(ErrorCode::kNetwork, "libcurl could not create a request handle");
  }
  CURL* curl = handle.get();
  Transfer transfer(lib, curl, handler, stop);
  char error_text[CURL_ERROR_SIZE] = {};

#define TOLMARK_OPTION(name) name, #name
  Options options(lib, curl);
  options.set(TOLMARK_OPTION(CURLOPT_URL), url.c_str())
      .set(TOLMARK_OPTION(CURLOPT_HTTPGET), 1L)
      .set(TOLMARK_OPTION(CURLOPT_NOSIGNAL), 1L)  // worker threads: no SIGALRM for timeouts
      .set(TOLMARK_OPTION(CURLOPT_ERRORBUFFER), static_cast<char*>(error_text))
      // The transport rule has already admitted the address; redirects may only lead to https.
      .set(TOLMARK_OPTION(CURLOPT_PROTOCOLS_STR), "http,https")
      .set(TOLMARK_OPTION(CURLOPT_REDIR_PROTOCOLS_STR), "https")
      .set(TOLMARK_OPTION(CURLOPT_FOLLOWLOCATION), 1L)
      .set(TOLMARK_OPTION(CURLOPT_MAXREDIRS), kMaxRedirects)
      .set(TOLMARK_OPTION(CURLOPT_SSL_VERIFYPEER), 1L)
      .set(TOLMARK_OPTION(CURLOPT_SSL_VERIFYHOST), 2L)
      .set(TOLMARK_OPTION(CURLOPT_SSLVERSION), static_cast<long>(CURL_SSLVERSION_TLSv1_2))
      .set(TOLMARK_OPTION(CURLOPT_SUPPRESS_CONNECT_HEADERS), 1L)
      .set(TOLMARK_OPTION(CURLOPT_HEADERFUNCTION), &Transfer::on_header)
      .set(TOLMARK_OPTION(CURLOPT_HEADERDATA), static_cast<void*>(&transfer))
      .set(TOLMARK_OPTION(CURLOPT_WRITEFUNCTION), &Transfer::on_body)
      .set(TOLMARK_OPTION(CURLOPT_WRITEDATA), static_cast<void*>(&transfer))
      .set(TOLMARK_OPTION(CURLOPT_NOPROGRESS), 0L)
      .set(TOLMARK_OPTION(CURLOPT_XFERINFOFUNCTION), &Transfer::on_progress)
      .set(TOLMARK_OPTION(CURLOPT_XFERINFODATA), static_cast<void*>(&transfer));
  // Plain HTTP is admitted only to this machine: a proxy from the environment (http_proxy)
  // would carry it off the machine, so such a request names no proxy at all. An HTTPS request
  // may go through a configured proxy, which sees only an encrypted, verified tunnel.
  if (url.starts_with("http://")) options.set(TOLMARK_OPTION(CURLOPT_PROXY), "");
  if (!settings_.ca_bundle.empty()) {
    options.set(TOLMARK_OPTION(CURLOPT_CAINFO), settings_.ca_bundle.c_str());
  }
  if (settings_.total_timeout) {
    options.set(TOLMARK_OPTION(CURLOPT_TIMEOUT),
                static_cast<long>(settings_.total_timeout->count()));
  }
#undef TOLMARK_OPTION
  if (Status set = options.status(); !set.ok()) return set;

  CURLcode code = lib.easy_perform(curl);
  if (code == CURLE_OK) {
    if (!transfer.finish_response()) return transfer.handler_status();
    return {};
  }
  if (transfer.stopped_by_handler()) return transfer.handler_status();
  if (transfer.cancelled()) return make_error(ErrorCode::kCancelled, "request cancelled");
  std::string error = error_text[0] != '\0' ? error_text : lib.easy_strerror(code);
  return make_error(transfer.final_seen() ? ErrorCode::kReadFailed : ErrorCode::kNetwork, error);
}

}  // namespace tolmark::updater
