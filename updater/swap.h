// The executable swap: writes the verified bytes to a new file beside the running executable,
// puts it in the executable's place, and keeps the previous executable under the backup name;
// every failure puts things back as they were. Tested by tests/updater/swap_test.cc (every
// step against the recording fake) and tests/updater/platform/swap_posix_test.cc (the POSIX
// layer with each system call failed in turn), and end to end by
// tests/updater/self_update_test.cc.
#ifndef TOLMARK_UPDATER_SWAP_H_
#define TOLMARK_UPDATER_SWAP_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "updater/error.h"
#include "updater/platform/swap_platform.h"
#include "updater/update_output.h"

namespace tolmark::updater {

// ".update_new_{pid}.{token}.tmp": the new file before it is put in place.
std::string staging_file_name(std::uint64_t process_id, std::string_view token);
// ".update_old_{pid}.{token}.tmp": the previous executable's second name during the swap.
std::string aside_file_name(std::uint64_t process_id, std::string_view token);
// The process id in a staging or aside name (also the older ".update_new_{pid}.tmp"), or
// nothing when `name` is not one.
std::optional<std::uint64_t> swap_file_owner(std::string_view name);
// "{name}.old", or "app.old" when the executable's name is not valid Unicode.
std::string backup_file_name(platform::SwapPlatform& platform,
                             const std::filesystem::path& executable);

// Prints the success line on `output`; returns the failure otherwise (not printed here):
// kDigestMismatch, kSwapSkipped (another swap already replaced the executable), kSwapFailed
// (everything back as it was) or kRollbackFailed (the message says where the program is).
Status swap_executable(platform::SwapPlatform& platform, UpdateOutput& output,
                       std::span<const std::uint8_t> bytes, std::string_view expected_sha256);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_SWAP_H_
