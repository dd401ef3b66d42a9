#include "archives/archive_kind.h"

namespace tolmark::archives {
namespace {

bool starts_with(std::string_view head, std::string_view magic) {
  return head.substr(0, magic.size()) == magic;
}

}  // namespace

bool looks_like_archive(std::string_view head) {
  using namespace std::string_view_literals;
  static constexpr std::string_view kMagics[] = {
      "PK\x03\x04"sv,                // zip, a member's local header
      "PK\x05\x06"sv,                // zip without members
      "\x1f\x8b"sv,                  // gzip
      "\xfd\x37\x7a\x58\x5a\x00"sv,  // xz
      "\x28\xb5\x2f\xfd"sv,          // zstd frame
      "\x37\x7a\xbc\xaf\x27\x1c"sv,  // 7z
  };
  for (const std::string_view magic : kMagics) {
    if (starts_with(head, magic)) return true;
  }
  // bzip2: "BZh", the block size digit, then the block magic (the digits of pi).
  if (head.size() >= 10 && starts_with(head, "BZh") && head[3] >= '1' && head[3] <= '9' &&
      head.substr(4, 6) == "\x31\x41\x59\x26\x53\x59"sv) {
    return true;
  }
  // POSIX tar: "ustar" at byte 257, followed by NUL (POSIX) or a space (old GNU).
  return head.size() >= 263 && head.substr(257, 5) == "ustar" &&
         (head[262] == '\0' || head[262] == ' ');
}

}  // namespace tolmark::archives
