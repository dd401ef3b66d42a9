// swap_executable's steps and rollback against the recording fake platform, for both kinds of
// set_aside (a second name on POSIX, a move on Windows).
#include "updater/swap.h"

#include <gtest/gtest.h>

#include <functional>

#include "base/crypto/sha256.h"
#include "tests/support/updater/recording_swap_platform.h"
#include "tests/support/updater/recording_update_output.h"

namespace tolmark::updater {
namespace {

using platform::OsError;
using platform::RecordingSwapPlatform;
using Files = std::map<std::filesystem::path, std::string>;

const std::string kNew = "new executable";
const std::string kNewDigest = base::hex_digest(base::sha256(kNew));
const std::string kDir = "/opt/tolmark";
const std::string kExe = "/opt/tolmark/app";
const std::string kBackup = "/opt/tolmark/app.old";
// Both temporary names carry 4242 as their owner id, the same id the cleanup row lists as a
// running process, followed by the unique part the fake supplies.
const std::string kStaging = "/opt/tolmark/.update_new_4242.t1.tmp";
const std::string kAside = "/opt/tolmark/.update_old_4242.t2.tmp";

// Builds a fail_when hook that returns e for any recorded call whose text equals one of failing,
// so a row can fail one step, or two, by naming them in the same form as its expected calls.
std::function<std::optional<OsError>(const std::string&)> fail_on(std::vector<std::string> failing,
                                                                  OsError e) {
  return [failing, e](const std::string& made) -> std::optional<OsError> {
    for (const std::string& call : failing) {
      if (made == call) return e;
    }
    return std::nullopt;
  };
}

TEST(SwapExecutableTest, Table) {
  const OsError denied{13, "Permission denied"};
  // Upper-casing the hex digest shows the expected digest is compared without regard to case.
  const std::string upper_digest = [] {
    std::string text = kNewDigest;
    for (char& c : text) c = static_cast<char>(std::toupper(c));
    return text;
  }();
  // The digest of different content, so the comparison fails before any file step is taken.
  const std::string other_digest = base::hex_digest(base::sha256("other"));
  // Each step is matched by its exact recorded text, so these strings serve both as expected calls
  // and as fail_on triggers.
  const std::string write = "write " + kStaging;
  const std::string aside = "aside " + kExe + " -> " + kAside;
  const std::string final_rename = "rename " + kStaging + " -> " + kExe;
  const std::string keep_backup = "rename " + kAside + " -> " + kBackup;
  const std::string lock = "lock " + kDir;
  const std::string sync = "sync " + kDir;

  struct Row {
    std::string name;
    std::function<void(RecordingSwapPlatform&)> setup;
    std::string expected_digest;
    std::string error;  // empty: success
    // Only read when error is set; success rows put kInternal here just to fill the field.
    ErrorCode code;
    std::vector<std::string> calls;
    Files files;  // afterwards
  };
  // The full success order: lock the directory, write the staging file, set the executable aside,
  // rename staging onto the executable, rename the aside copy to the backup name, sync the
  // directory, unlock.
  const std::vector<std::string> success_calls = {lock,        write, aside,   final_rename,
                                                  keep_backup, sync,  "unlock"};
  // After success the backup holds the old executable and the earlier backup text is gone;
  // untouched is the starting state, with no staging or aside file left.
  const Files swapped = {{kExe, kNew}, {kBackup, "old"}};
  const Files untouched = {{kExe, "old"}, {kBackup, "previous"}};
  auto none = [](RecordingSwapPlatform&) {};
  using enum ErrorCode;

  // Failures before the lock, a digest mismatch or an unusable executable path, record no calls at
  // all; every failure after the lock still ends with unlock.
  const std::vector<Row> rows = {
      {"success", none, kNewDigest, "", kInternal, success_calls, swapped},
      {"upper-case expected digest", none, upper_digest, "", kInternal, success_calls, swapped},
      {"digest with white space around it, by the download's rule", none, "\t" + kNewDigest + " ",
       "", kInternal, success_calls, swapped},
      {"moved aside and in place, as on Windows",
       [](RecordingSwapPlatform& p) { p.set_aside_moves = true; }, kNewDigest, "", kInternal,
       success_calls, swapped},
      {"backup name when the file name is not Unicode",
       [](RecordingSwapPlatform& p) {
         // The executable's name holds a byte that is not valid UTF-8, so its backup falls back to
         // app.old in the same directory, while the staging and aside names do not depend on it.
         p.executable = "/opt/tolmark/tol\xff";
         p.files = {{"/opt/tolmark/tol\xff", "old"}};
         p.non_unicode_names = {"tol\xff"};
       },
       kNewDigest,
       "",
       kInternal,
       {lock, write, "aside /opt/tolmark/tol\xff -> " + kAside,
        "rename " + kStaging + " -> /opt/tolmark/tol\xff",
        "rename " + kAside + " -> /opt/tolmark/app.old", sync, "unlock"},
       {{"/opt/tolmark/tol\xff", kNew}, {"/opt/tolmark/app.old", "old"}}},
      {"leftovers of processes that no longer run are removed",
       [](RecordingSwapPlatform& p) {
         // 4242 is this process and 1 is another running one, so only files owned by ids that are
         // not running are removed, and that happens after the lock and before the staging write.
         p.running_processes = {4242, 1};
         // The name without a unique part is the older form and is still read as owned by 77.
         p.files[kDir + "/.update_new_77.tmp"] = "stale, older name form";
         p.files[kDir + "/.update_old_78.x.tmp"] = "stale aside";
         p.files[kDir + "/.update_new_1.q.tmp"] = "a running process's";
         p.files[kDir + "/.update_new_4242.zz.tmp"] = "our own";
         // No digits follow the prefix, so the file has no owner and is left alone.
         p.files[kDir + "/.update_new_x.tmp"] = "not a swap file";
       },
       kNewDigest,
       "",
       kInternal,
       {lock, "remove " + kDir + "/.update_new_77.tmp", "remove " + kDir + "/.update_old_78.x.tmp",
        write, aside, final_rename, keep_backup, sync, "unlock"},
       {{kExe, kNew},
        {kBackup, "old"},
        {kDir + "/.update_new_1.q.tmp", "a running process's"},
        {kDir + "/.update_new_4242.zz.tmp", "our own"},
        {kDir + "/.update_new_x.tmp", "not a swap file"}}},

      {"digest mismatch",
       none,
       other_digest,
       "Binary swap aborted: SHA-256 digest mismatch. Expected: " + other_digest +
           ", Got: " + kNewDigest,
       kDigestMismatch,
       {},
       untouched},
      {"executable path unavailable",
       [](RecordingSwapPlatform& p) { p.executable.reset(); },
       kNewDigest,
       "Failed to resolve current running executable path",
       kSwapFailed,
       {},
       untouched},
      {"executable path without a directory",
       [](RecordingSwapPlatform& p) { p.executable = "app"; },
       kNewDigest,
       "Cannot determine parent directory of current executable",
       kSwapFailed,
       {},
       untouched},
      {"the swap lock cannot be taken",
       [&](RecordingSwapPlatform& p) { p.fail_when = fail_on({lock}, denied); },
       kNewDigest,
       "Failed to lock the executable's directory for the swap: Permission denied (os error 13)",
       kSwapFailed,
       {lock},
       untouched},
      {"another update already replaced the executable",
       [](RecordingSwapPlatform& p) { p.executable_replaced = true; },
       kNewDigest,
       "Binary swap skipped: /opt/tolmark/app is no longer the running program (another update "
       "replaced it)",
       kSwapSkipped,
       {lock, "unlock"},
       untouched},
      {"staging file cannot be written",
       [&](RecordingSwapPlatform& p) { p.fail_when = fail_on({write}, denied); },
       kNewDigest,
       "Failed to write new binary to staging path",
       kSwapFailed,
       {lock, write, "unlock"},
       untouched},
      {"executable cannot be set aside",
       [&](RecordingSwapPlatform& p) { p.fail_when = fail_on({aside}, denied); },
       kNewDigest,
       "Failed to rename currently running executable to .old",
       kSwapFailed,
       {lock, write, aside, "remove " + kStaging, "unlock"},
       untouched},
      {"final rename fails and is rolled back",
       [&](RecordingSwapPlatform& p) { p.fail_when = fail_on({final_rename}, denied); },
       kNewDigest,
       "Failed to swap new binary into place, rolled back: Permission denied (os error 13)",
       kSwapFailed,
       {lock, write, aside, final_rename, "undo " + kAside + " -> " + kExe, "remove " + kStaging,
        sync, "unlock"},
       untouched},
      {"final rename fails and is rolled back, as on Windows",
       [&](RecordingSwapPlatform& p) {
         // With set_aside_moves the executable is moved rather than given a second name, and the
         // rollback still ends with the starting files.
         p.set_aside_moves = true;
         p.fail_when = fail_on({final_rename}, denied);
       },
       kNewDigest,
       "Failed to swap new binary into place, rolled back: Permission denied (os error 13)",
       kSwapFailed,
       {lock, write, aside, final_rename, "undo " + kAside + " -> " + kExe, "remove " + kStaging,
        sync, "unlock"},
       untouched},
      {"final rename and the move back both fail, as on Windows",
       [&](RecordingSwapPlatform& p) {
         // Both the final rename and the move back fail, so the old program exists only at the
         // aside name; the staging file is still removed and the directory still synced.
         p.set_aside_moves = true;
         p.fail_when = fail_on({final_rename, "undo " + kAside + " -> " + kExe}, denied);
       },
       kNewDigest,
       "Failed to swap new binary into place: Permission denied (os error 13); the rollback "
       "failed too (Permission denied (os error 13)): the program is now at " +
           kAside,
       kRollbackFailed,
       {lock, write, aside, final_rename, "undo " + kAside + " -> " + kExe, "remove " + kStaging,
        sync, "unlock"},
       {{kAside, "old"}, {kBackup, "previous"}}},
      {"backup cannot be kept: rolled back, the previous backup stays",
       [&](RecordingSwapPlatform& p) { p.fail_when = fail_on({keep_backup}, denied); },
       kNewDigest,
       "Failed to keep the previous executable as /opt/tolmark/app.old, rolled back: Permission "
       "denied (os error 13)",
       kSwapFailed,
       {lock, write, aside, final_rename, keep_backup, "rename " + kAside + " -> " + kExe, sync,
        "unlock"},
       untouched},
      {"backup cannot be kept and the rollback fails",
       [&](RecordingSwapPlatform& p) {
         // The rollback after a failed backup rename is recorded as a rename of the aside copy
         // over the executable; failing it leaves the new program at app, the old one at the aside
         // name and the previous backup as it was.
         p.fail_when = fail_on({keep_backup, "rename " + kAside + " -> " + kExe}, denied);
       },
       kNewDigest,
       "Failed to keep the previous executable as /opt/tolmark/app.old: Permission denied (os "
       "error 13); the rollback failed too (Permission denied (os error 13)): the new program "
       "is at /opt/tolmark/app and the previous one at " +
           kAside,
       kRollbackFailed,
       {lock, write, aside, final_rename, keep_backup, "rename " + kAside + " -> " + kExe, sync,
        "unlock"},
       {{kExe, kNew}, {kAside, "old"}, {kBackup, "previous"}}},
  };

  // Each row starts from a fresh platform holding an executable with "old" and a backup with
  // "previous".
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RecordingSwapPlatform platform;
    platform.files = {{kExe, "old"}, {kBackup, "previous"}};
    // Setup runs after those defaults, so a row can replace the executable path, the files or the
    // failing steps.
    row.setup(platform);
    RecordingUpdateOutput output;
    Status result =
        swap_executable(platform, output,
                        std::span<const std::uint8_t>(
                            reinterpret_cast<const std::uint8_t*>(kNew.data()), kNew.size()),
                        row.expected_digest);
    // Only success writes output, one line whose first member is false; every failing row expects
    // no output, as lines stays empty.
    std::vector<RecordingUpdateOutput::Line> lines;
    if (row.error.empty()) {
      EXPECT_TRUE(result.ok()) << result.error().message;
      lines.push_back(
          {false, "[OTA UPDATER] Atomic binary swap successful. Updated binary in place: " +
                      platform.executable->string()});
    } else {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.error().message, row.error);
      EXPECT_EQ(result.code(), row.code);
    }
    EXPECT_EQ(output.lines(), lines);
    // Checking the recorded calls and the final files together fixes both the order of steps and
    // what is left on disk.
    EXPECT_EQ(platform.calls, row.calls);
    EXPECT_EQ(platform.files, row.files);
  }
}

TEST(SwapFileNamesTest, NamesAndTheirOwners) {
  // Both names are the prefix, the owner id, a dot, the unique part and .tmp.
  EXPECT_EQ(staging_file_name(7, "ab12"), ".update_new_7.ab12.tmp");
  EXPECT_EQ(aside_file_name(7, "ab12"), ".update_old_7.ab12.tmp");
  struct Row {
    const char* name;
    std::optional<std::uint64_t> owner;
  };
  // The owner is the decimal id right after the prefix, followed by .tmp or by a dot, a unique
  // part and .tmp; no digits, letters after the digits or a missing .tmp give no owner.
  const Row rows[] = {
      {".update_new_7.ab12.tmp", 7},
      {".update_old_123.x.tmp", 123},
      {".update_new_42.tmp", 42},
      {".update_new_.tmp", std::nullopt},
      {".update_new_7x.tmp", std::nullopt},
      {".update_new_7.ab12", std::nullopt},
      {"app.old", std::nullopt},
      {".update_swap.lock", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(swap_file_owner(row.name), row.owner);
  }
  RecordingSwapPlatform platform;
  // The backup name is the executable's file name with .old appended; a file name that is not
  // Unicode gives app.old instead.
  EXPECT_EQ(backup_file_name(platform, "/x/brisvane-tolmark.exe"), "brisvane-tolmark.exe.old");
  platform.non_unicode_names = {"bad"};
  EXPECT_EQ(backup_file_name(platform, "/x/bad"), "app.old");
}

}  // namespace
}  // namespace tolmark::updater
