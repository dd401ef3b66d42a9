// The POSIX layer of the swap: /proc/self/exe, getpid, open(O_NOFOLLOW), fsync and rename.
// Exposed (rather than hidden behind native_swap_platform) so tests can point it at a file of
// their own instead of the running executable and inject faults by overriding one call.
// Tested by tests/updater/swap_posix_test.cc and tests/updater/self_update_test.cc.
#ifndef TOLMARK_UPDATER_PLATFORM_SWAP_POSIX_H_
#define TOLMARK_UPDATER_PLATFORM_SWAP_POSIX_H_

#include <filesystem>
#include <optional>

#include "updater/platform/swap_platform.h"

namespace tolmark::updater::platform {

class PosixSwapPlatform : public SwapPlatform {
 public:
  PosixSwapPlatform() = default;
  // For tests: `executable` stands in for the running executable's path.
  explicit PosixSwapPlatform(std::filesystem::path executable)
      : executable_override_(std::move(executable)) {}

  std::optional<std::filesystem::path> current_executable(OsError* error) override;
  std::uint64_t process_id() override;
  std::optional<OsError> write_file(const std::filesystem::path& path,
                                    std::span<const std::uint8_t> bytes,
                                    const std::filesystem::path& permissions_from) override;
  bool exists(const std::filesystem::path& path) override;
  std::optional<OsError> remove_file(const std::filesystem::path& path) override;
  std::optional<OsError> rename_replacing(const std::filesystem::path& from,
                                          const std::filesystem::path& to) override;
  void sync_directory(const std::filesystem::path& directory) override;
  std::optional<std::string> file_name_text(const std::filesystem::path& path) override;
  std::string display_text(const std::filesystem::path& path) override;

 private:
  std::optional<std::filesystem::path> executable_override_;
};

// "{strerror(code)}" with `code` as the error code.
OsError os_error_from_errno(int code);

}  // namespace tolmark::updater::platform

#endif  // TOLMARK_UPDATER_PLATFORM_SWAP_POSIX_H_
