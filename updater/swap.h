// The executable swap: writes the verified bytes beside the running executable, moves the
// running executable to its backup name and the new file into its place, and moves the old file
// back if that last step fails. Tested by tests/updater/swap_test.cc (every step against the
// recording fake) and tests/updater/self_update_test.cc (the POSIX layer, end to end).
#ifndef TOLMARK_UPDATER_SWAP_H_
#define TOLMARK_UPDATER_SWAP_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "updater/error.h"
#include "updater/platform/swap_platform.h"
#include "updater/update_output.h"

namespace tolmark::updater {

// ".update_new_{pid}.tmp"
std::string staging_file_name(std::uint64_t process_id);
// "{name}.old", or "app.old" when the executable's name is not valid Unicode.
std::string backup_file_name(platform::SwapPlatform& platform,
                             const std::filesystem::path& executable);

// Prints the success line on `output`; returns the failure otherwise (not printed here).
Status swap_executable(platform::SwapPlatform& platform, UpdateOutput& output,
                       std::span<const std::uint8_t> bytes, std::string_view expected_sha256);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_SWAP_H_
