// WinHTTP's reading of an address (WinHttpCrackUrl), the parser the Windows client uses.
#include <windows.h>
// winhttp.h needs the types of windows.h.
#include <winhttp.h>

#include <optional>
#include <string>

#include "base/utf16.h"
#include "updater/request_host.h"

namespace tolmark::updater {

bool request_host_is_loopback(std::string_view url) {
  if (url.empty()) return true;
  const std::optional<std::wstring> wide = base::utf16_from_utf8(url);
  if (!wide) return true;  // not even text: the request fails as "no response"

  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUserNameLength = static_cast<DWORD>(-1);
  if (!WinHttpCrackUrl(wide->c_str(), static_cast<DWORD>(wide->size()), 0, &parts)) return true;
  if (parts.dwUserNameLength > 0) return false;
  const std::wstring_view host(parts.lpszHostName, parts.dwHostNameLength);
  return host == L"127.0.0.1" || host == L"localhost";
}

}  // namespace tolmark::updater
