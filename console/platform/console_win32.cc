// The Windows standard streams and command line.
//
// Output: a console gets UTF-16 through WriteConsoleW (UTF-8 converted, each invalid piece shown
// as U+FFFD), so text shows right whatever the console's code page; anything else (pipe, file)
// gets the bytes unchanged through WriteFile. The C runtime's descriptors are switched to binary
// mode so nothing the program writes some other way gains a "\r". Styles need virtual-terminal
// processing, which is switched on for each console at start where the console supports it
// (Windows 10 and later); a console that refuses it is not styled.
//
// Command line: read as UTF-16 from GetCommandLineW and split by CommandLineToArgvW, the rules
// every Windows program is started with. Each word is encoded as UTF-8 by base/utf16.h rather
// than by WideCharToMultiByte, which would either fail the whole word or silently replace a lone
// surrogate; here the lone surrogate keeps its three-byte form, which is not valid UTF-8.
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>

#include "base/utf16.h"
#include "console/platform/console.h"
#include "console/program_name.h"

namespace tolmark::console::platform {
namespace {

// Whether descriptors 1 and 2 are consoles with virtual-terminal processing on.
std::atomic<bool> styling_console[3];

HANDLE handle_of(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && handle != nullptr && GetConsoleMode(handle, &mode);
}

bool enable_virtual_terminal(HANDLE handle) {
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr || !GetConsoleMode(handle, &mode)) {
    return false;
  }
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return true;
  return SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

// The errno value of the same meaning as a failed write's system error.
int errno_of_write_error(DWORD code) {
  switch (code) {
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_BROKEN_PIPE:
    case ERROR_NO_DATA:             // Windows: the reading end is closed
    case ERROR_PIPE_NOT_CONNECTED:  // Wine: the same
      return EPIPE;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    case ERROR_ACCESS_DENIED:
      return EACCES;
    default:
      return EIO;
  }
}

int write_console(HANDLE handle, std::string_view text) {
  if (text.empty()) return 0;
  const std::wstring wide = base::utf16_from_utf8_replacing(text);
  std::wstring_view left(wide);
  while (!left.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(left.size(), 1u << 14));
    DWORD written = 0;
    if (!WriteConsoleW(handle, left.data(), piece, &written, nullptr)) {
      return errno_of_write_error(GetLastError());
    }
    if (written == 0) return EIO;
    left.remove_prefix(written);
  }
  return 0;
}

int write_file(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(text.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), piece, &written, nullptr)) {
      return errno_of_write_error(GetLastError());
    }
    if (written == 0) return EIO;  // a handle that accepts nothing would loop forever
    text.remove_prefix(written);
  }
  return 0;
}

}  // namespace

void prepare_standard_streams() {
  for (int fd = 0; fd <= 2; ++fd) (void)::_setmode(fd, _O_BINARY);
  for (int fd = 1; fd <= 2; ++fd) styling_console[fd] = enable_virtual_terminal(handle_of(fd));
}

bool is_styling_terminal(int fd) { return fd >= 1 && fd <= 2 && styling_console[fd]; }

StyleEnvironment style_environment() {
  StyleEnvironment env = StyleEnvironment::from_process();
  if (!env.term && (styling_console[1] || styling_console[2])) env.term = "windows-console";
  return env;
}

int write_all(int fd, std::string_view text) {
  const HANDLE handle = handle_of(fd);
  if (handle == INVALID_HANDLE_VALUE || handle == nullptr) return EBADF;
  return is_console(handle) ? write_console(handle, text) : write_file(handle, text);
}

std::vector<std::string> command_line(int argc, char** argv) {
  int count = 0;
  wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
  if (words == nullptr) return std::vector<std::string>(argv, argv + argc);
  std::vector<std::string> out;
  out.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    out.push_back(base::utf8_from_utf16_keeping_lone_surrogates(words[i]));
  }
  LocalFree(words);
  return out;
}

std::string program_name(std::string_view first_word) {
  std::string name = program_name_from(first_word);
  constexpr std::string_view kExtension = ".exe";
  if (name.size() > kExtension.size()) {
    const std::size_t start = name.size() - kExtension.size();
    bool matches = true;
    for (std::size_t i = 0; i < kExtension.size(); ++i) {
      char c = name[start + i];
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      matches = matches && c == kExtension[i];
    }
    if (matches) name.resize(start);
  }
  return name;
}

}  // namespace tolmark::console::platform
