// The Windows file system, through the wide-character Win32 calls.
//
// Status: a handle opened with FILE_FLAG_OPEN_REPARSE_POINT (unless following) and
// FILE_FLAG_BACKUP_SEMANTICS (so directories open too), then GetFileInformationByHandle for the
// kind, size and identity (volume serial number and file index). A reparse point whose tag is a
// name surrogate (symbolic link, junction) is a link; other reparse points (deduplicated or
// cloud files) are what they hold. A handle that is not on a disk (console, pipe, device) is
// special.
//
// Reading: files are opened as C runtime descriptors in binary mode (_wopen), so the readers
// use one descriptor interface on both systems.
//
// Walking: by path (no handle-relative opens in Win32); each directory entered and each file
// opened is checked to be the one the listing saw (volume serial number and file index of the
// opened handle, a link not followed unless --follow), so a swap after the listing is refused.
//
// Replacement: CreateFileW with CREATE_NEW for the temporary file, FlushFileBuffers, then
// MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH, which returns only once
// the rename is on the disk.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <optional>

#include "base/utf16.h"
#include "scan/platform/files.h"
#include "scan/platform/interrupt.h"

namespace tolmark::scan::platform {
namespace {

std::atomic<unsigned> temporary_counter{0};

// The errno value of the same meaning as a system error.
int errno_of(DWORD code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_DRIVE:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return EACCES;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
      return EEXIST;
    case ERROR_DIRECTORY:
      return ENOTDIR;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_WRITE_PROTECT:
      return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
      return ENAMETOOLONG;
    case ERROR_CANT_RESOLVE_FILENAME:
      return ELOOP;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

// UTF-8 to UTF-16; false for text that is not valid UTF-8.
bool to_wide(std::string_view text, std::wstring& out) {
  std::optional<std::wstring> wide = base::utf16_from_utf8(text);
  if (!wide) return false;
  out = std::move(*wide);
  return true;
}

// UTF-16 to UTF-8; `valid` is false when a lone surrogate was replaced with U+FFFD.
std::string from_wide(std::wstring_view text, bool& valid) {
  std::optional<std::string> strict = base::utf8_from_utf16(text);
  valid = strict.has_value();
  return valid ? std::move(*strict) : base::utf8_from_utf16_replacing(text);
}

bool is_name_surrogate(DWORD tag) { return (tag & 0x20000000) != 0; }

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (valid()) CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }

 private:
  HANDLE handle_;
};

int status_of_handle(HANDLE handle, bool follow, FileStatus& out) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    out = FileStatus{EntryKind::kSpecial, 0, {}};
    return 0;
  }
  if (!GetFileInformationByHandle(handle, &info)) return errno_of(GetLastError());
  out.identity =
      FileIdentity{info.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  out.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  if (!follow && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof tag) &&
        is_name_surrogate(tag.ReparseTag)) {
      out.kind = EntryKind::kLink;
      return 0;
    }
  }
  out.kind =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? EntryKind::kDirectory : EntryKind::kFile;
  if (out.kind == EntryKind::kDirectory) out.size = 0;
  return 0;
}

}  // namespace

int status(const std::string& path, bool follow, FileStatus& out) {
  std::wstring wide;
  if (!to_wide(path, wide)) return EILSEQ;
  const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
  const Handle handle(CreateFileW(wide.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, flags, nullptr));
  if (!handle.valid()) return errno_of(GetLastError());
  return status_of_handle(handle.get(), follow, out);
}

namespace {

std::string join_path(const std::string& directory, const std::string& name) {
  if (!directory.empty() && (directory.back() == '/' || directory.back() == '\\')) {
    return directory + name;
  }
  return directory + "/" + name;
}

// The names in directory `path`, without "." and "..".
int list_names(const std::string& path, std::vector<DirectoryEntry>& out) {
  std::wstring wide;
  if (!to_wide(path, wide)) return EILSEQ;
  if (!wide.empty() && wide.back() != L'/' && wide.back() != L'\\') wide.push_back(L'\\');
  wide.push_back(L'*');
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileExW(wide.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch,
                                   nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    return code == ERROR_FILE_NOT_FOUND ? 0 : errno_of(code);  // an empty drive root
  }
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    DirectoryEntry entry;
    entry.name = from_wide(name, entry.valid_name);
    out.push_back(std::move(entry));
  } while (FindNextFileW(search, &found));
  const DWORD code = GetLastError();
  FindClose(search);
  return code == ERROR_NO_MORE_FILES ? 0 : errno_of(code);
}

}  // namespace

// Windows holds nothing open for a directory: the walk goes by path, and every handle it opens
// is checked against the identity (volume serial number and file index) the listing saw.
DirectoryHandle::~DirectoryHandle() = default;

int open_directory(const std::string& path, DirectoryHandle& out, FileIdentity& identity) {
  FileStatus found;
  if (const int error = status(path, true, found); error != 0) return error;
  if (found.kind != EntryKind::kDirectory) return ENOTDIR;
  out.path = path;
  identity = found.identity;
  return 0;
}

int open_subdirectory(const DirectoryHandle& parent, const std::string& name, bool follow,
                      const FileIdentity& expected, DirectoryHandle& out) {
  const std::string path = join_path(parent.path, name);
  FileStatus found;
  if (const int error = status(path, follow, found); error != 0) return error;
  if (found.kind != EntryKind::kDirectory || found.identity != expected) {
    return kReplacedSinceListed;
  }
  out.path = path;
  return 0;
}

// Every entry gets its status, whatever the detail asked (the names alone do not type them).
int list_directory(const DirectoryHandle& directory, std::vector<DirectoryEntry>& out,
                   ListingDetail) {
  const std::size_t first = out.size();
  const int error = list_names(directory.path, out);
  for (std::size_t i = first; i < out.size(); ++i) {
    if (!out[i].valid_name) continue;
    out[i].error = status(join_path(directory.path, out[i].name), false, out[i].status);
  }
  return error;
}

int status_followed(const DirectoryHandle& directory, const std::string& name, FileStatus& out) {
  return status(join_path(directory.path, name), true, out);
}

int open_file_at(const DirectoryHandle& parent, const std::string& name, bool follow,
                 const FileIdentity& expected, int& fd, std::uint64_t& size) {
  std::wstring wide;
  if (!to_wide(join_path(parent.path, name), wide)) return EILSEQ;
  HANDLE handle =
      CreateFileW(wide.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_SEQUENTIAL_SCAN | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
  if (handle == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  FileStatus opened;
  int error = status_of_handle(handle, follow, opened);
  if (error == 0 && opened.kind == EntryKind::kLink) {
    error = kReplacedSinceListed;
  } else if (error != 0 || opened.kind != EntryKind::kFile) {
    error = ENODEV;
  } else if (opened.identity != expected) {
    error = kReplacedSinceListed;
  }
  if (error != 0) {
    CloseHandle(handle);
    return error;
  }
  size = opened.size;
  fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return EMFILE;
  }
  return 0;
}

int open_file(const std::string& path, bool regular, int& fd, std::uint64_t& size) {
  std::wstring wide;
  if (!to_wide(path, wide)) return EILSEQ;
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return regular ? ENODEV : EISDIR;
  }
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return errno_of(GetLastError());
  FileStatus opened;
  const int error = status_of_handle(handle, true, opened);
  if (error != 0 || (regular && opened.kind != EntryKind::kFile)) {
    CloseHandle(handle);
    return regular ? ENODEV : error;
  }
  size = opened.size;
  fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
  if (fd < 0) {
    CloseHandle(handle);
    return EMFILE;
  }
  return 0;
}

void close_file(int fd) { ::_close(fd); }

long long read_some(int fd, char* into, std::size_t size) {
  if (interruption() != 0) {
    errno = ECANCELED;
    return -1;
  }
  const auto count = static_cast<unsigned>(std::min<std::size_t>(size, INT_MAX));
  const int got = ::_read(fd, into, count);
  // A pipe whose writer has gone is the end of the input, as on POSIX.
  if (got < 0 && errno == EPIPE) return 0;
  return got;
}

long long read_file_some(int fd, char* into, std::size_t size) { return read_some(fd, into, size); }

bool standard_input_is_terminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool glob_matches(const std::string& pattern, const std::string& text) {
  // Iterative matching with one point to return to after the last "*".
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string::npos;
  std::size_t star_text = 0;
  // Whether the bracket expression at pattern[p] (just after "[") matches `c`; `end` is set to
  // the index after its "]", or npos when it is unterminated (then "[" is an ordinary character).
  const auto bracket = [&](std::size_t at, char c, std::size_t& end) {
    std::size_t i = at;
    const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
    if (negated) ++i;
    bool matched = false;
    bool first = true;
    while (i < pattern.size() && (first || pattern[i] != ']')) {
      first = false;
      char low = pattern[i];
      if (low == '\\' && i + 1 < pattern.size()) low = pattern[++i];
      char high = low;
      if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
        i += 2;
        high = pattern[i];
        if (high == '\\' && i + 1 < pattern.size()) high = pattern[++i];
      }
      const auto u = static_cast<unsigned char>(c);
      if (static_cast<unsigned char>(low) <= u && u <= static_cast<unsigned char>(high)) {
        matched = true;
      }
      ++i;
    }
    if (i >= pattern.size()) {
      end = std::string::npos;
      return false;
    }
    end = i + 1;
    return matched != negated;
  };
  while (t < text.size()) {
    bool step = false;
    if (p < pattern.size()) {
      const char c = pattern[p];
      if (c == '*') {
        star = ++p;
        star_text = t;
        continue;
      }
      if (c == '?') {
        step = true;
        ++p;
      } else if (c == '[') {
        std::size_t end = 0;
        const bool matched = bracket(p + 1, text[t], end);
        if (end == std::string::npos) {
          step = text[t] == '[';
          if (step) ++p;
        } else if (matched) {
          step = true;
          p = end;
        }
      } else {
        const char literal = (c == '\\' && p + 1 < pattern.size()) ? pattern[p + 1] : c;
        if (literal == text[t]) {
          step = true;
          p += (c == '\\' && p + 1 < pattern.size()) ? 2 : 1;
        }
      }
    }
    if (step) {
      ++t;
      continue;
    }
    if (star == std::string::npos) return false;
    p = star;
    t = ++star_text;
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

int replace_file(const std::string& path, std::string_view contents) {
  std::wstring target;
  if (!to_wide(path, target)) return EILSEQ;
  if (target.empty() || target.back() == L'/' || target.back() == L'\\') return EISDIR;
  const std::size_t slash = target.find_last_of(L"/\\:");
  const std::wstring directory = slash == std::wstring::npos ? L"" : target.substr(0, slash + 1);
  const std::wstring name = slash == std::wstring::npos ? target : target.substr(slash + 1);

  std::wstring temporary;
  HANDLE handle = INVALID_HANDLE_VALUE;
  for (int attempt = 0; handle == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = directory + L"." + name + L".tmp-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(temporary_counter.fetch_add(1));
    handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == 100) {
        return errno_of(code);
      }
    }
  }

  DWORD code = ERROR_SUCCESS;
  while (!contents.empty() && code == ERROR_SUCCESS) {
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(contents.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, contents.data(), piece, &written, nullptr)) {
      code = GetLastError();
    } else if (written == 0) {
      code = ERROR_WRITE_FAULT;
    } else {
      contents.remove_prefix(written);
    }
  }
  if (code == ERROR_SUCCESS && !FlushFileBuffers(handle)) code = GetLastError();
  if (!CloseHandle(handle) && code == ERROR_SUCCESS) code = GetLastError();
  if (code == ERROR_SUCCESS && !MoveFileExW(temporary.c_str(), target.c_str(),
                                            MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    code = GetLastError();
  }
  if (code != ERROR_SUCCESS) {
    DeleteFileW(temporary.c_str());
    return errno_of(code);
  }
  return 0;
}

}  // namespace tolmark::scan::platform
