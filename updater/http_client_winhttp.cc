// The updater's HTTPS client on Windows: WinHTTP (the system's TLS and certificate store)
// behind the same interface and rules as the libcurl client of http_client.cc: TLS 1.2 or newer
// with certificate and host-name checks (WinHTTP's defaults, never relaxed here), redirects
// followed by hand (WinHTTP's own following is switched off) so that at most kMaxRedirects are
// taken and each must lead to an https:// address, the total time limit, and cancellation.
//
// Time limit: WinHTTP only knows per-step timeouts, so before each step (connect and send, each
// read) they are set to the time left until the deadline; a step that outlasts it fails.
// Cancellation: WinHTTP's synchronous calls cannot be interrupted except by closing the request
// handle, which makes the pending call fail; a stop callback does that, and the stop token is
// also checked between reads.
// Proxies: plain HTTP (admitted only to this machine by the transport rule) never goes through
// one; HTTPS uses the system's proxy settings, as the libcurl client uses the environment's.
// A CA bundle file (HttpClientSettings::ca_bundle) is not supported: WinHTTP trusts the
// system's certificate store, so build() refuses a client that names one.
//
// Tested under Wine by scripts/test-windows (the self-update over a loopback server).
#include <windows.h>
// winhttp.h needs the types of windows.h.
#include <winhttp.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "updater/http_client.h"

namespace tolmark::updater {
namespace {

using Clock = std::chrono::steady_clock;

std::string utf8_of(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(bytes, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), bytes, nullptr, nullptr);
  return out;
}

std::optional<std::wstring> wide_of(std::string_view text) {
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (units <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, out.data(), units);
  return out;
}

// The system's description of a WinHTTP or Win32 error code.
std::string error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  HMODULE module = GetModuleHandleW(L"winhttp.dll");
  if (module != nullptr) flags |= FORMAT_MESSAGE_FROM_HMODULE;
  DWORD length =
      FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message;
  if (length > 0 && buffer != nullptr) message.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n')) {
    message.pop_back();
  }
  std::string text = utf8_of(message);
  if (text.empty()) text = "WinHTTP error";
  return text + " (error " + std::to_string(code) + ")";
}

struct InternetHandle {
  HINTERNET handle = nullptr;
  explicit InternetHandle(HINTERNET h) : handle(h) {}
  InternetHandle(const InternetHandle&) = delete;
  InternetHandle& operator=(const InternetHandle&) = delete;
  ~InternetHandle() {
    if (handle != nullptr) WinHttpCloseHandle(handle);
  }
};

// The parts of an absolute http:// or https:// address.
struct Address {
  bool secure = false;
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring path;  // path and query, at least "/"
};

std::optional<Address> crack(const std::wstring& url) {
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = static_cast<DWORD>(-1);
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  parts.dwUserNameLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(url.c_str(), static_cast<DWORD>(url.size()), 0, &parts)) {
    return std::nullopt;
  }
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return std::nullopt;
  }
  if (parts.dwUserNameLength > 0 || parts.dwHostNameLength == 0) return std::nullopt;
  Address address;
  address.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  address.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  address.port = parts.nPort;
  address.path.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  address.path.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (address.path.empty() || address.path.front() != L'/') address.path.insert(0, L"/");
  return address;
}

// A Location value made absolute against the address it came from.
std::wstring resolve(const Address& base, const std::wstring& location) {
  const std::size_t colon = location.find(L':');
  const std::size_t slash = location.find(L'/');
  if (colon != std::wstring::npos && (slash == std::wstring::npos || colon < slash)) {
    return location;  // has its own scheme
  }
  const std::wstring scheme = base.secure ? L"https:" : L"http:";
  if (location.starts_with(L"//")) return scheme + location;
  std::wstring origin = scheme + L"//" + base.host + L":" + std::to_wstring(base.port);
  if (location.starts_with(L"/")) return origin + location;
  std::wstring directory = base.path.substr(0, base.path.find_first_of(L"?#"));
  directory.resize(directory.rfind(L'/') + 1);
  return origin + directory + location;
}

std::optional<std::wstring> query_header(HINTERNET request, DWORD info) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                      WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  if (!WinHttpQueryHeaders(request, info, WINHTTP_HEADER_NAME_BY_INDEX, value.data(), &size,
                           WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  value.resize(size / sizeof(wchar_t));
  return value;
}

std::optional<std::uint64_t> declared_length(HINTERNET request) {
  std::optional<std::wstring> text = query_header(request, WINHTTP_QUERY_CONTENT_LENGTH);
  if (!text || text->empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (wchar_t c : *text) {
    if (c < L'0' || c > L'9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - L'0');
    if (value > (UINT64_MAX - digit) / 10) return UINT64_MAX;  // saturated: a bound refuses it
    value = value * 10 + digit;
  }
  return value;
}

// The request handle of the step in progress, closed by whichever comes first: the end of the
// step or a stop request from another thread.
class CancellableRequest {
 public:
  explicit CancellableRequest(HINTERNET handle) : handle_(handle) {}
  CancellableRequest(const CancellableRequest&) = delete;
  CancellableRequest& operator=(const CancellableRequest&) = delete;
  ~CancellableRequest() { close(); }
  HINTERNET get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return handle_;
  }
  void close() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (handle_ != nullptr) WinHttpCloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  mutable std::mutex mutex_;
  HINTERNET handle_;
};

// Milliseconds left until `deadline` (at least 1), for WinHTTP's per-step timeouts; 0 (no
// limit) when there is no deadline.
int timeout_left(const std::optional<Clock::time_point>& deadline) {
  if (!deadline) return 0;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 1, INT_MAX));
}

Error cancelled() { return make_error(ErrorCode::kCancelled, "request cancelled"); }

bool past(const std::optional<Clock::time_point>& deadline) {
  return deadline && Clock::now() >= *deadline;
}

}  // namespace

Result<HttpClient> HttpClient::build(HttpClientSettings settings) {
  if (settings.total_timeout && settings.total_timeout->count() <= 0) {
    return make_error(ErrorCode::kInvalidSettings, "HTTPS client time limit must be positive");
  }
  if (!settings.ca_bundle.empty()) {
    return make_error(ErrorCode::kInvalidSettings,
                      "HTTPS client on Windows trusts the system's certificate store only");
  }
  return HttpClient(std::move(settings));
}

Status HttpClient::get(const std::string& url, ResponseHandler& handler,
                       std::stop_token stop) const {
  std::optional<Clock::time_point> deadline;
  if (settings_.total_timeout) deadline = Clock::now() + *settings_.total_timeout;
  const std::string time_out_text =
      settings_.total_timeout ? "Operation timed out after " +
                                    std::to_string(settings_.total_timeout->count()) + " seconds"
                              : std::string();

  const DWORD proxy =
      url.starts_with("http://") ? WINHTTP_ACCESS_TYPE_NO_PROXY : WINHTTP_ACCESS_TYPE_DEFAULT_PROXY;
  InternetHandle session(
      WinHttpOpen(L"brisvane-tolmark", proxy, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.handle == nullptr) return make_error(ErrorCode::kNetwork, error_text(GetLastError()));
  DWORD protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2 | WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_3;
  if (!WinHttpSetOption(session.handle, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                        sizeof protocols)) {
    protocols = WINHTTP_FLAG_SECURE_PROTOCOL_TLS1_2;  // a system without TLS 1.3
    if (!WinHttpSetOption(session.handle, WINHTTP_OPTION_SECURE_PROTOCOLS, &protocols,
                          sizeof protocols)) {
      return make_error(ErrorCode::kNetwork, error_text(GetLastError()));
    }
  }

  std::optional<std::wstring> current = wide_of(url);
  if (!current) return make_error(ErrorCode::kNetwork, "URL is not valid UTF-8");
  for (long redirects = 0;; ++redirects) {
    std::optional<Address> address = crack(*current);
    if (!address) return make_error(ErrorCode::kNetwork, "URL rejected: " + utf8_of(*current));
    InternetHandle connection(
        WinHttpConnect(session.handle, address->host.c_str(), address->port, 0));
    if (connection.handle == nullptr)
      return make_error(ErrorCode::kNetwork, error_text(GetLastError()));
    CancellableRequest request(WinHttpOpenRequest(
        connection.handle, L"GET", address->path.c_str(), nullptr, WINHTTP_NO_REFERER,
        WINHTTP_DEFAULT_ACCEPT_TYPES, address->secure ? WINHTTP_FLAG_SECURE : 0));
    if (request.get() == nullptr)
      return make_error(ErrorCode::kNetwork, error_text(GetLastError()));
    std::stop_callback cancel(stop, [&request] { request.close(); });

    // Redirects are followed here, each checked by the transport rule: a request that WinHTTP
    // might redirect on its own is never sent.
    DWORD no_redirects = WINHTTP_DISABLE_REDIRECTS;
    if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_DISABLE_FEATURE, &no_redirects,
                          sizeof no_redirects)) {
      return make_error(ErrorCode::kNetwork, "WinHTTP refused option WINHTTP_DISABLE_REDIRECTS: " +
                                                 error_text(GetLastError()));
    }
    const int left = timeout_left(deadline);
    if (!WinHttpSetTimeouts(request.get(), left, left, left, left)) {
      return make_error(ErrorCode::kNetwork,
                        "WinHTTP refused its time limits: " + error_text(GetLastError()));
    }
    if (stop.stop_requested()) return cancelled();
    if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                            WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
        !WinHttpReceiveResponse(request.get(), nullptr)) {
      const DWORD code = GetLastError();
      if (stop.stop_requested()) return cancelled();
      if (past(deadline)) return make_error(ErrorCode::kNetwork, time_out_text);
      return make_error(ErrorCode::kNetwork, error_text(code));
    }

    DWORD status = 0;
    DWORD status_size = sizeof status;
    if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                             WINHTTP_HEADER_NAME_BY_INDEX, &status, &status_size,
                             WINHTTP_NO_HEADER_INDEX)) {
      return make_error(ErrorCode::kNetwork, error_text(GetLastError()));
    }
    if (status >= 300 && status < 400) {
      std::optional<std::wstring> location = query_header(request.get(), WINHTTP_QUERY_LOCATION);
      if (location && location->find_first_not_of(L" \t") != std::wstring::npos) {
        if (redirects == kMaxRedirects) {
          return make_error(ErrorCode::kNetwork,
                            "Maximum (" + std::to_string(kMaxRedirects) + ") redirects followed");
        }
        std::wstring next = resolve(*address, *location);
        std::optional<Address> target = crack(next);
        if (!target || !target->secure) {
          return make_error(ErrorCode::kNetwork, "Redirect to a non-https address refused");
        }
        current = std::move(next);
        continue;
      }
    }

    if (Status accepted =
            handler.on_response(static_cast<int>(status), declared_length(request.get()));
        !accepted.ok()) {
      return accepted;
    }
    std::vector<std::uint8_t> buffer(1 << 16);
    while (true) {
      if (stop.stop_requested()) return cancelled();
      if (past(deadline)) return make_error(ErrorCode::kReadFailed, time_out_text);
      int read_left = timeout_left(deadline);
      WinHttpSetOption(request.get(), WINHTTP_OPTION_RECEIVE_TIMEOUT, &read_left, sizeof read_left);
      DWORD got = 0;
      if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got)) {
        const DWORD code = GetLastError();
        if (stop.stop_requested()) return cancelled();
        if (past(deadline)) return make_error(ErrorCode::kReadFailed, time_out_text);
        return make_error(ErrorCode::kReadFailed, error_text(code));
      }
      if (got == 0) return {};
      if (Status taken = handler.on_chunk(std::span<const std::uint8_t>(buffer.data(), got));
          !taken.ok()) {
        return taken;
      }
    }
  }
}

}  // namespace tolmark::updater
