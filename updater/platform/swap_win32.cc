// The Windows layer of the swap: GetModuleFileNameW, GetCurrentProcessId, CreateFileW and
// WriteFile (flushed with FlushFileBuffers), DeleteFileW and MoveFileExW. Windows lets a running
// executable be renamed (not deleted or replaced), which is what the swap relies on: set_aside
// moves it to its new name and the new file is then moved into its place, two MoveFileExW
// steps. The staging file is created with CREATE_NEW (never an existing file) and
// FILE_FLAG_OPEN_REPARSE_POINT (a link planted at its path is not followed), and renames use
// MOVEFILE_WRITE_THROUGH so they are on disk when the call returns (the counterpart of the POSIX
// fsync calls). The swap lock is a file opened without sharing, without following a link, and
// deleted on close, so it leaves nothing behind. The running image is compared with the file at
// the executable's path by identity (volume serial number and file index), taken at start.
// Between the two moves there is a moment with no file at the executable's path; the end of the
// process waits for a swap in flight (updater/swap_guard.h), so only a crash or a forced kill
// can stop there, and the previous build is then under its ".update_old_" name beside it. Error
// texts come from FormatMessageW. Built by scripts/build-windows and tested under Wine by
// scripts/test-windows.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <chrono>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <utility>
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

// A file's identity: its volume's serial number and its file index. Opened without following a
// link and without any access right, so neither a planted link nor sharing gets in the way.
using FileIdentity = std::pair<DWORD, std::uint64_t>;
std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
  HandleCloser file(CreateFileW(path.c_str(), 0,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (file.handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(file.handle, &info)) return std::nullopt;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
}

class Win32SwapPlatform final : public SwapPlatform {
 public:
  // The running image's identity is taken at start, before any swap can have replaced the file
  // at the executable's path.
  Win32SwapPlatform() {
    OsError error;
    if (std::optional<std::filesystem::path> executable = current_executable(&error)) {
      running_image_ = file_identity(*executable);
    }
  }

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

  std::string random_token() override {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::random_device source;
    std::string token;
    for (int word = 0; word < 2; ++word) {
      std::uint32_t bits = source();
      for (int i = 0; i < 8; ++i, bits >>= 4) token += kDigits[bits & 0x0f];
    }
    return token;
  }

  std::optional<OsError> lock_swaps(const std::filesystem::path& directory) override {
    unlock_swaps();
    const std::filesystem::path lock_path = directory / L".update_swap.lock";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (true) {
      // FILE_FLAG_OPEN_REPARSE_POINT: a link planted at the lock's name is opened (and, on
      // close, deleted) itself, never the file it leads to.
      HANDLE handle = CreateFileW(
          lock_path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
          FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT,
          nullptr);
      if (handle != INVALID_HANDLE_VALUE) {
        BY_HANDLE_FILE_INFORMATION info;
        if (!GetFileInformationByHandle(handle, &info) ||
            (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) !=
                0 ||
            info.nNumberOfLinks != 1) {
          CloseHandle(handle);
          return OsError{ERROR_ACCESS_DENIED, "the swap lock file is a link or has another name"};
        }
        lock_ = handle;
        return std::nullopt;
      }
      DWORD code = GetLastError();
      if (code != ERROR_SHARING_VIOLATION || std::chrono::steady_clock::now() >= deadline) {
        return os_error_from_code(code);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void unlock_swaps() override {
    if (lock_ == INVALID_HANDLE_VALUE) return;
    CloseHandle(lock_);
    lock_ = INVALID_HANDLE_VALUE;
  }

  bool names_running_program(const std::filesystem::path& executable) override {
    return running_image_ && file_identity(executable) == running_image_;
  }

  std::vector<std::string> list_names(const std::filesystem::path& directory) override {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
         it.increment(error)) {
      if (auto name = to_utf8(it->path().filename().native(), /*strict=*/true)) {
        names.push_back(*name);
      }
    }
    return names;
  }

  bool process_exists(std::uint64_t process_id) override {
    if (process_id > 0xFFFFFFFFu) return false;
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(process_id));
    if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
    bool running = WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    CloseHandle(process);
    return running;
  }

  std::optional<OsError> write_new_file(const std::filesystem::path& path,
                                        std::span<const std::uint8_t> bytes,
                                        const std::filesystem::path&) override {
    std::optional<OsError> error;
    {
      HandleCloser file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      if (file.handle == INVALID_HANDLE_VALUE) return last_error();  // not ours: left alone
      const std::uint8_t* data = bytes.data();
      std::size_t left = bytes.size();
      while (left > 0 && !error) {
        DWORD piece = left > (1u << 30) ? (1u << 30) : static_cast<DWORD>(left);
        DWORD written = 0;
        if (!WriteFile(file.handle, data, piece, &written, nullptr)) {
          error = last_error();
          break;
        }
        data += written;
        left -= written;
      }
      if (!error && !FlushFileBuffers(file.handle)) error = last_error();
    }
    if (error) DeleteFileW(path.c_str());
    return error;
  }

  std::optional<OsError> set_aside(const std::filesystem::path& executable,
                                   const std::filesystem::path& aside) override {
    if (!MoveFileExW(executable.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
      return last_error();
    }
    return std::nullopt;
  }

  std::optional<OsError> undo_set_aside(const std::filesystem::path& aside,
                                        const std::filesystem::path& executable) override {
    return rename_replacing(aside, executable);
  }

  bool set_aside_keeps_executable() override { return false; }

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

  ~Win32SwapPlatform() override { unlock_swaps(); }

 private:
  HANDLE lock_ = INVALID_HANDLE_VALUE;
  std::optional<FileIdentity> running_image_;
};

}  // namespace

std::shared_ptr<SwapPlatform> native_swap_platform() {
  return std::make_shared<Win32SwapPlatform>();
}

}  // namespace tolmark::updater::platform
