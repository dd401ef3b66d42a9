// swap_executable's steps and rollback against the recording fake platform.
#include "updater/swap.h"

#include <gtest/gtest.h>

#include <functional>

#include "engines/hex_digest.h"
#include "tests/support/updater/recording_swap_platform.h"
#include "tests/support/updater/recording_update_output.h"

namespace tolmark::updater {
namespace {

using platform::OsError;
using platform::RecordingSwapPlatform;
using Files = std::map<std::filesystem::path, std::string>;

const std::string kNew = "new executable";
const std::string kNewDigest = engines::hex_digest(engines::sha256(kNew));
const std::string kExe = "/opt/tolmark/app";
const std::string kBackup = "/opt/tolmark/app.old";
const std::string kStaging = "/opt/tolmark/.update_new_4242.tmp";
const std::string kSuccessLine =
    "[OTA UPDATER] Atomic binary swap successful. Updated binary in place: /opt/tolmark/app";

std::function<std::optional<OsError>(const std::string&)> fail_on(std::string call, OsError e) {
  return [call, e](const std::string& made) -> std::optional<OsError> {
    if (made == call) return e;
    return std::nullopt;
  };
}

TEST(SwapExecutableTest, Table) {
  const OsError denied{13, "Permission denied"};
  const std::string upper_digest = [] {
    std::string text = kNewDigest;
    for (char& c : text) c = static_cast<char>(std::toupper(c));
    return text;
  }();
  const std::string other_digest = engines::hex_digest(engines::sha256("other"));

  struct Row {
    std::string name;
    std::function<void(RecordingSwapPlatform&)> setup;
    std::string expected_digest;
    std::string error;  // empty: success
    std::vector<std::string> calls;
    Files files;  // afterwards
  };
  const std::vector<std::string> success_calls = {
      "write " + kStaging, "rename " + kExe + " -> " + kBackup,
      "rename " + kStaging + " -> " + kExe, "sync /opt/tolmark"};
  const Files swapped = {{kExe, kNew}, {kBackup, "old"}};
  const Files untouched = {{kExe, "old"}};
  auto none = [](RecordingSwapPlatform&) {};

  const std::vector<Row> rows = {
      {"success", none, kNewDigest, "", success_calls, swapped},
      {"upper-case expected digest", none, upper_digest, "", success_calls, swapped},
      {"leftover backup removed first",
       [](RecordingSwapPlatform& p) { p.files[kBackup] = "stale"; },
       kNewDigest,
       "",
       {"write " + kStaging, "remove " + kBackup, "rename " + kExe + " -> " + kBackup,
        "rename " + kStaging + " -> " + kExe, "sync /opt/tolmark"},
       swapped},
      {"failed removal of the leftover backup is ignored",
       [&](RecordingSwapPlatform& p) {
         p.files[kBackup] = "stale";
         p.fail_when = fail_on("remove " + kBackup, denied);
       },
       kNewDigest,
       "",
       {"write " + kStaging, "remove " + kBackup, "rename " + kExe + " -> " + kBackup,
        "rename " + kStaging + " -> " + kExe, "sync /opt/tolmark"},
       swapped},
      {"backup name when the file name is not Unicode",
       [](RecordingSwapPlatform& p) {
         p.executable = "/opt/tolmark/tol\xff";
         p.files = {{"/opt/tolmark/tol\xff", "old"}};
         p.non_unicode_names = {"tol\xff"};
       },
       kNewDigest,
       "",
       {"write " + kStaging, "rename /opt/tolmark/tol\xff -> /opt/tolmark/app.old",
        "rename " + kStaging + " -> /opt/tolmark/tol\xff", "sync /opt/tolmark"},
       {{"/opt/tolmark/tol\xff", kNew}, {"/opt/tolmark/app.old", "old"}}},

      {"digest mismatch",
       none,
       other_digest,
       "Binary swap aborted: SHA-256 digest mismatch. Expected: " + other_digest +
           ", Got: " + kNewDigest,
       {},
       untouched},
      {"digest with white space around it, by the download's rule", none, "\t" + kNewDigest + " ",
       "", success_calls, swapped},
      {"executable path unavailable",
       [](RecordingSwapPlatform& p) { p.executable.reset(); },
       kNewDigest,
       "Failed to resolve current running executable path",
       {},
       untouched},
      {"executable path without a directory",
       [](RecordingSwapPlatform& p) { p.executable = "app"; },
       kNewDigest,
       "Cannot determine parent directory of current executable",
       {},
       untouched},
      {"staging file cannot be written",
       [&](RecordingSwapPlatform& p) { p.fail_when = fail_on("write " + kStaging, denied); },
       kNewDigest,
       "Failed to write new binary to staging path",
       {"write " + kStaging},
       untouched},
      {"executable cannot be moved to the backup name",
       [&](RecordingSwapPlatform& p) {
         p.fail_when = fail_on("rename " + kExe + " -> " + kBackup, denied);
       },
       kNewDigest,
       "Failed to rename currently running executable to .old",
       {"write " + kStaging, "rename " + kExe + " -> " + kBackup},
       {{kExe, "old"}, {kStaging, kNew}}},
      {"final rename fails and is rolled back",
       [&](RecordingSwapPlatform& p) {
         p.files[kBackup] = "stale";
         p.fail_when = fail_on("rename " + kStaging + " -> " + kExe, denied);
       },
       kNewDigest,
       "Failed to swap new binary into place, rolled back: Permission denied (os error 13)",
       {"write " + kStaging, "remove " + kBackup, "rename " + kExe + " -> " + kBackup,
        "rename " + kStaging + " -> " + kExe, "rename " + kBackup + " -> " + kExe,
        "remove " + kStaging, "sync /opt/tolmark"},
       untouched},
  };

  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingSwapPlatform platform;
    platform.files = {{kExe, "old"}};
    row.setup(platform);
    RecordingUpdateOutput output;
    Status result =
        swap_executable(platform, output,
                        std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(kNew.data()), kNew.size()),
                        row.expected_digest);
    std::vector<RecordingUpdateOutput::Line> lines;
    if (row.error.empty()) {
      EXPECT_TRUE(result.ok()) << result.error().message;
      std::string path = platform.executable->string();
      lines.push_back({false,
                       "[OTA UPDATER] Atomic binary swap successful. Updated binary in "
                       "place: " +
                           path});
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, row.error);
    }
    EXPECT_EQ(output.lines(), lines);
    EXPECT_EQ(platform.calls, row.calls);
    EXPECT_EQ(platform.files, row.files);
  }
}

TEST(SwapFileNamesTest, StagingAndBackupNames) {
  EXPECT_EQ(staging_file_name(7), ".update_new_7.tmp");
  RecordingSwapPlatform platform;
  EXPECT_EQ(backup_file_name(platform, "/x/brisvane-tolmark.exe"), "brisvane-tolmark.exe.old");
  platform.non_unicode_names = {"bad"};
  EXPECT_EQ(backup_file_name(platform, "/x/bad"), "app.old");
}

}  // namespace
}  // namespace tolmark::updater
