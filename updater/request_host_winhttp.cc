// WinHTTP's reading of an address (WinHttpCrackUrl), the parser the Windows client uses.
#include <windows.h>
// winhttp.h needs the types of windows.h.
#include <winhttp.h>

#include <string>

#include "updater/request_host.h"

namespace tolmark::updater {

bool request_host_is_loopback(std::string_view url) {
  if (url.empty()) return true;
  const int size = static_cast<int>(url.size());
  const int units =
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.data(), size, nullptr, 0);
  if (units <= 0) return true;  // not even text: the request fails as "no response"
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, url.data(), size, wide.data(), units);

  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUserNameLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide.c_str(), static_cast<DWORD>(wide.size()), 0, &parts)) return true;
  if (parts.dwUserNameLength > 0) return false;
  const std::wstring_view host(parts.lpszHostName, parts.dwHostNameLength);
  return host == L"127.0.0.1" || host == L"localhost";
}

}  // namespace tolmark::updater
