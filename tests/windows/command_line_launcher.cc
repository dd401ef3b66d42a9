// A Windows program that starts another with an exact UTF-16 command line, so the Linux-built
// command-line tests can run a Windows program under Wine with any words, even words that are not
// valid UTF-8 (Wine would re-encode those on its own command line before the program saw them).
//
//   command_line_launcher.exe xHEX...
//
// Each argument is "x" followed by the hex digits of one word's bytes; the first word is the
// program to start (a POSIX path is taken as the same path on Wine's drive Z:). Each word is
// decoded from UTF-8 into UTF-16; every byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC00 + byte, which is not valid UTF-16, so the program sees an invalid word where
// a POSIX program sees invalid bytes. The program inherits the standard handles and the
// environment; the launcher exits with the program's exit status.
#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

namespace {

std::optional<std::string> from_hex(std::wstring_view text) {
  if (text.empty() || text.front() != L'x' || text.size() % 2 != 1) return std::nullopt;
  std::string bytes;
  for (std::size_t i = 1; i < text.size(); i += 2) {
    int value = 0;
    for (std::size_t k = i; k < i + 2; ++k) {
      const wchar_t c = text[k];
      const int digit = c >= L'0' && c <= L'9'   ? c - L'0'
                        : c >= L'a' && c <= L'f' ? c - L'a' + 10
                                                 : -1;
      if (digit < 0) return std::nullopt;
      value = value * 16 + digit;
    }
    bytes.push_back(static_cast<char>(value));
  }
  return bytes;
}

// Length of the valid UTF-8 sequence at the start of `bytes`, or 0.
std::size_t valid_sequence(std::string_view bytes, char32_t* value) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = b(0);
  if (lead < 0x80) {
    *value = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t min = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, *value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, *value = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, *value = lead & 0x07;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((b(i) & 0xC0) != 0x80) return 0;
    *value = (*value << 6) | (b(i) & 0x3F);
  }
  if (*value < min || *value > 0x10FFFF || (*value >= 0xD800 && *value <= 0xDFFF)) return 0;
  return length;
}

std::wstring to_utf16_escaping_invalid(std::string_view bytes) {
  std::wstring out;
  while (!bytes.empty()) {
    char32_t value = 0;
    const std::size_t length = valid_sequence(bytes, &value);
    if (length == 0) {
      out.push_back(static_cast<wchar_t>(0xDC00 + static_cast<unsigned char>(bytes[0])));
      bytes.remove_prefix(1);
      continue;
    }
    if (value >= 0x10000) {
      out.push_back(static_cast<wchar_t>(0xD800 + ((value - 0x10000) >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(value));
    }
    bytes.remove_prefix(length);
  }
  return out;
}

// Quotes `word` so that CommandLineToArgvW and the C runtime give it back unchanged.
void append_quoted(std::wstring& line, const std::wstring& word) {
  if (!line.empty()) line.push_back(L' ');
  if (!word.empty() && word.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line.append(word);
    return;
  }
  line.push_back(L'"');
  std::size_t backslashes = 0;
  for (wchar_t c : word) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, and the quote escaped; elsewhere they are literal.
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line.push_back(c);
  }
  line.append(backslashes * 2, L'\\');  // they come before the closing quote
  line.push_back(L'"');
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) {
    std::fputs("usage: command_line_launcher xHEX...\n", stderr);
    return 125;
  }
  std::wstring program;
  std::wstring line;
  for (int i = 1; i < argc; ++i) {
    std::optional<std::string> bytes = from_hex(argv[i]);
    if (!bytes) {
      std::fputs("command_line_launcher: every argument must be x followed by hex digits\n",
                 stderr);
      return 125;
    }
    std::wstring word = to_utf16_escaping_invalid(*bytes);
    if (i == 1) {
      if (word.starts_with(L"/")) {
        for (wchar_t& c : word) c = c == L'/' ? L'\\' : c;
        word.insert(0, L"Z:");
      }
      program = word;
    }
    append_quoted(line, word);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                      &startup, &process)) {
    std::fprintf(stderr, "command_line_launcher: cannot start the program (error %lu)\n",
                 GetLastError());
    return 125;
  }
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 125;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return static_cast<int>(status);
}
