// The Windows layer of the swap: GetModuleFileNameW, GetCurrentProcessId, CreateFileW and
// WriteFile (flushed with FlushFileBuffers), GetFileAttributesW, DeleteFileW and MoveFileExW
// with MOVEFILE_REPLACE_EXISTING. Windows lets a running executable be renamed (not deleted),
// which is what the swap relies on. The staging file is opened with FILE_FLAG_OPEN_REPARSE_POINT
// so a link planted at its path is not followed, and renames use MOVEFILE_WRITE_THROUGH so they
// are on disk when the call returns (the counterpart of the POSIX fsync calls). Error texts come
// from FormatMessageW. Compiled by scripts/check-win32 with the MinGW-w64 cross compiler.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <string>
#include <vector>

#include "updater/platform/swap_platform.h"

namespace tolmark::updater::platform {
namespace {

struct HandleCloser {
  explicit HandleCloser(HANDLE handle) : handle(handle) {}
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;
  ~HandleCloser() {
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
  HANDLE handle;
};

// UTF-16 to UTF-8. With `strict`, text that is not valid UTF-16 (a lone surrogate) gives
// nothing; otherwise each such unit becomes U+FFFD.
std::optional<std::string> to_utf8(const std::wstring& text, bool strict) {
  if (text.empty()) return std::string();
  DWORD flags = strict ? WC_ERR_INVALID_CHARS : 0;
  int size = WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()),
                                 nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, flags, text.data(), static_cast<int>(text.size()), out.data(), size,
                      nullptr, nullptr);
  return out;
}

OsError os_error_from_code(DWORD code) {
  wchar_t* buffer = nullptr;
  DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring message;
  if (length > 0 && buffer != nullptr) message.assign(buffer, length);
  if (buffer != nullptr) LocalFree(buffer);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  std::string text = to_utf8(message, /*strict=*/false).value_or(std::string());
  if (text.empty()) text = "Unknown error";
  return OsError{static_cast<long>(code), text};
}

OsError last_error() { return os_error_from_code(GetLastError()); }

class Win32SwapPlatform final : public SwapPlatform {
 public:
  std::optional<std::filesystem::path> current_executable(OsError* error) override {
    std::vector<wchar_t> buffer(MAX_PATH);
    while (true) {
      DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) {
        *error = last_error();
        return std::nullopt;
      }
      if (n < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), n));
      buffer.resize(buffer.size() * 2);  // the path was cut short
    }
  }

  std::uint64_t process_id() override { return GetCurrentProcessId(); }

  std::optional<OsError> write_file(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes,
                                    const std::filesystem::path&) override {
    HandleCloser file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (file.handle == INVALID_HANDLE_VALUE) return last_error();
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
      DWORD piece = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
      DWORD written = 0;
      if (!WriteFile(file.handle, data, piece, &written, nullptr)) return last_error();
      data += written;
      left -= written;
    }
    if (!FlushFileBuffers(file.handle)) return last_error();
    return std::nullopt;
  }

  bool exists(const std::filesystem::path& path) override {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  std::optional<OsError> remove_file(const std::filesystem::path& path) override {
    if (!DeleteFileW(path.c_str())) return last_error();
    return std::nullopt;
  }

  std::optional<OsError> rename_replacing(const std::filesystem::path& from,
                                          const std::filesystem::path& to) override {
    if (!MoveFileExW(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      return last_error();
    }
    return std::nullopt;
  }

  void sync_directory(const std::filesystem::path&) override {}

  std::optional<std::string> file_name_text(const std::filesystem::path& path) override {
    return to_utf8(path.filename().native(), /*strict=*/true);
  }

  std::string display_text(const std::filesystem::path& path) override {
    return to_utf8(path.native(), /*strict=*/false).value_or(std::string());
  }
};

}  // namespace

std::shared_ptr<SwapPlatform> native_swap_platform() {
  return std::make_shared<Win32SwapPlatform>();
}

}  // namespace tolmark::updater::platform
