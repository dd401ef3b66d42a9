// UTF-8 checks for byte-string paths (POSIX file names are bytes, not text).
// Tested by tests/updater/platform/swap_posix_test.cc.
#ifndef TOLMARK_UPDATER_PLATFORM_UTF8_TEXT_H_
#define TOLMARK_UPDATER_PLATFORM_UTF8_TEXT_H_

#include <string>
#include <string_view>

namespace tolmark::updater::platform {

bool is_valid_utf8(std::string_view bytes);

// `bytes` with each maximal invalid piece replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace tolmark::updater::platform

#endif  // TOLMARK_UPDATER_PLATFORM_UTF8_TEXT_H_
