// The POSIX layer on a real folder: every system call of the swap failed in turn (nothing of
// the attempt may stay), the staging file's creation and checks, owner and permission bits, the
// lock and the running-program check between two updaters, the executable path naming a whole
// program throughout, error texts and the UTF-8 helpers for file names. The swap of a running
// program is in self_update_test.cc.
#include "updater/platform/swap_posix.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "base/crypto/sha256.h"
#include "tests/support/updater/failing_posix_calls.h"
#include "tests/support/updater/recording_update_output.h"
#include "tests/updater/loopback_server.h"
#include "updater/platform/utf8_text.h"
#include "updater/swap.h"

namespace tolmark::updater::platform {
namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

mode_t mode_of(const std::filesystem::path& path) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

struct Entry {
  std::uintmax_t size;
  mode_t mode;
  uid_t owner;
  std::string content;
  bool operator==(const Entry&) const = default;
};

// Every name in `folder` with its size, permission bits, owner and content.
std::map<std::string, Entry> listing(const std::filesystem::path& folder) {
  std::map<std::string, Entry> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    struct stat info;
    EXPECT_EQ(::lstat(entry.path().c_str(), &info), 0);
    entries[entry.path().filename().string()] = {static_cast<std::uintmax_t>(info.st_size),
                                                 info.st_mode & 07777, info.st_uid,
                                                 read_file(entry.path())};
  }
  return entries;
}

void PrintTo(const Entry& entry, std::ostream* out) {
  *out << "{size " << entry.size << ", mode " << std::oct << entry.mode << std::dec << ", owner "
       << entry.owner << "}";
}

const std::string kNewBuild = "#!/bin/sh\necho new build\n";

Status swap_in(PosixSwapPlatform& platform, RecordingUpdateOutput& output,
               const std::string& bytes = kNewBuild) {
  return swap_executable(platform, output, as_bytes(bytes), base::hex_digest(base::sha256(bytes)));
}

// A folder with the program (setuid, so that a stray copy of it would show) and the backup of
// an earlier update.
struct ProgramFolder {
  ProgramFolder() {
    write_text(exe, "old build");
    EXPECT_EQ(::chmod(exe.c_str(), 04750), 0);
    write_text(backup, "previous build");
    EXPECT_EQ(::chmod(backup.c_str(), 0700), 0);
  }
  testing::TempFolder folder;
  std::filesystem::path exe = folder.path() / "prog";
  std::filesystem::path backup = folder.path() / "prog.old";
};

TEST(PosixSwapFaultTest, EachFailingCallLeavesNothingOfTheAttempt) {
  std::vector<std::string> clean_run;
  {
    ProgramFolder program;
    auto calls = std::make_shared<testing::FailingPosixCalls>();
    PosixSwapPlatform platform(program.exe, calls);
    RecordingUpdateOutput output;
    ASSERT_TRUE(swap_in(platform, output).ok());
    clean_run = calls->made;
  }
  ASSERT_GE(clean_run.size(), 15u);
  std::size_t failures = 0;
  for (int errno_value : {EIO, ENOSPC}) {
    for (std::size_t i = 0; i < clean_run.size(); ++i) {
      SCOPED_TRACE("failing call " + std::to_string(i) + " (" + clean_run[i] + "), errno " +
                   std::to_string(errno_value));
      ProgramFolder program;
      const std::map<std::string, Entry> before = listing(program.folder.path());
      auto calls = std::make_shared<testing::FailingPosixCalls>(static_cast<int>(i), errno_value);
      PosixSwapPlatform platform(program.exe, calls);
      RecordingUpdateOutput output;
      Status result = swap_in(platform, output);
      // A lock file left by a failure in taking the lock is ours, and the next swap takes it.
      std::map<std::string, Entry> after = listing(program.folder.path());
      after.erase(PosixSwapPlatform::kLockFileName);
      if (result.ok()) {
        // Only what comes after the last rename may fail without failing the swap; when the
        // previous build's set-user-ID bit cannot be cleared, it is not kept at all.
        EXPECT_EQ(after.at("prog").content, kNewBuild);
        EXPECT_EQ(after.at("prog").mode, 04750u);
        if (after.size() == 2u) {
          EXPECT_EQ(after.at("prog.old").content, "old build");
          EXPECT_EQ(after.at("prog.old").mode, 0750u);
        } else {
          EXPECT_EQ(after.size(), 1u);
          EXPECT_TRUE(clean_run[i] == "fstatat" || clean_run[i] == "fchmodat") << clean_run[i];
        }
      } else {
        ++failures;
        // A failed look at the executable's path cannot confirm it is still ours: skipped.
        EXPECT_TRUE(result.code() == ErrorCode::kSwapFailed ||
                    (result.code() == ErrorCode::kSwapSkipped && clean_run[i] == "fstatat"))
            << result.error().message;
        EXPECT_EQ(after, before) << result.error().message;
        EXPECT_TRUE(output.lines().empty());
      }
    }
  }
  // After the last rename: the backup's mode (fstatat, fchmodat), the directory's fsync and
  // releasing the lock (unlinkat and two closes).
  EXPECT_GE(failures, 2 * (clean_run.size() - 8));
}

// The executable's path names a whole program at every moment of the swap: before each system
// call the file there is the old or the new build, never missing or partial.
TEST(PosixSwapFaultTest, ExecutablePathAlwaysNamesAWholeProgram) {
  ProgramFolder program;
  auto calls = std::make_shared<testing::FailingPosixCalls>();
  std::size_t checked = 0;
  calls->before_each = [&](const std::string& call) {
    std::string content = read_file(program.exe);
    EXPECT_TRUE(content == "old build" || content == kNewBuild) << "before " << call;
    ++checked;
  };
  PosixSwapPlatform platform(program.exe, calls);
  RecordingUpdateOutput output;
  ASSERT_TRUE(swap_in(platform, output).ok());
  EXPECT_EQ(read_file(program.exe), kNewBuild);
  EXPECT_GE(checked, 15u);
}

TEST(PosixSwapPlatformTest, StagedFileGetsTheExecutablesPermissionBits) {
  testing::TempFolder folder;
  std::filesystem::path exe = folder.path() / "prog";
  write_text(exe, "old");
  ASSERT_EQ(::chmod(exe.c_str(), 0751), 0);
  mode_t old_mask = ::umask(077);  // a strict umask must not strip the executable bits
  PosixSwapPlatform platform;
  std::optional<OsError> error =
      platform.write_new_file(folder.path() / "staged", as_bytes("new"), exe);
  ::umask(old_mask);
  ASSERT_FALSE(error.has_value()) << error->text;
  EXPECT_EQ(read_file(folder.path() / "staged"), "new");
  EXPECT_EQ(mode_of(folder.path() / "staged"), 0751u);
}

// Whatever is planted at the staging name (a symbolic link, or a hard link to another user's
// file) is neither followed nor written through, nor removed.
TEST(PosixSwapPlatformTest, NothingPlantedAtTheStagingNameIsWrittenThrough) {
  testing::TempFolder folder;
  std::filesystem::path exe = folder.path() / "prog";
  std::filesystem::path victim = folder.path() / "victim";
  write_text(exe, "old");
  write_text(victim, "precious");
  PosixSwapPlatform platform;
  struct Row {
    const char* name;
    std::function<void(const std::filesystem::path&)> plant;
  };
  const Row rows[] = {
      {"symbolic link", [&](const auto& at) { std::filesystem::create_symlink(victim, at); }},
      {"hard link", [&](const auto& at) { std::filesystem::create_hard_link(victim, at); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    std::filesystem::path staging = folder.path() / "planted";
    row.plant(staging);
    std::optional<OsError> error = platform.write_new_file(staging, as_bytes("new"), exe);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(describe(*error), "File exists (os error 17)");
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(staging) || std::filesystem::exists(staging));
    std::filesystem::remove(staging);
  }
}

// A link made to the staging file while it is written (by someone who can write the folder) is
// noticed before the file is used, and our name for it is removed.
TEST(PosixSwapPlatformTest, StagingFileThatGainsALinkIsRefused) {
  testing::TempFolder folder;
  std::filesystem::path exe = folder.path() / "prog";
  std::filesystem::path staging = folder.path() / "staged";
  std::filesystem::path intruder = folder.path() / "intruder";
  write_text(exe, "old");
  auto calls = std::make_shared<testing::FailingPosixCalls>();
  calls->before_each = [&](const std::string& call) {
    if (call == "fsync") std::filesystem::create_hard_link(staging, intruder);
  };
  PosixSwapPlatform platform(exe, calls);
  std::optional<OsError> error = platform.write_new_file(staging, as_bytes("new"), exe);
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->text, "the staging file gained another link or owner");
  EXPECT_FALSE(std::filesystem::exists(staging));
}

TEST(PosixSwapPlatformTest, StagingNamesCannotBePredicted) {
  PosixSwapPlatform platform;
  std::string first = platform.random_token();
  std::string second = platform.random_token();
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(first, second);
}

// As root the swapped-in file keeps the executable's owner and its setuid bit; when the owner
// cannot be restored, the setuid and setgid bits are dropped instead of becoming ours.
TEST(PosixSwapPlatformTest, OwnerIsKeptOrSetuidIsDropped) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the program another owner";
  const uid_t other = 65534;
  class FchownFails final : public PosixCalls {
   public:
    int fchown(int, uid_t, gid_t) override {
      errno = EPERM;
      return -1;
    }
  };
  struct Row {
    const char* name;
    bool fchown_fails;
    uid_t owner;
    mode_t mode;
  };
  const Row rows[] = {
      {"owner restored", false, other, 06755},
      {"owner cannot be restored", true, 0, 0755},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing::TempFolder folder;
    std::filesystem::path exe = folder.path() / "prog";
    write_text(exe, "old build");
    ASSERT_EQ(::chown(exe.c_str(), other, other), 0);
    ASSERT_EQ(::chmod(exe.c_str(), 06755), 0);
    std::shared_ptr<PosixCalls> used = std::make_shared<PosixCalls>();
    if (row.fchown_fails) used = std::make_shared<FchownFails>();
    PosixSwapPlatform platform(exe, used);
    RecordingUpdateOutput output;
    ASSERT_TRUE(swap_in(platform, output).ok());
    struct stat info;
    ASSERT_EQ(::stat(exe.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, row.owner);
    EXPECT_EQ(info.st_mode & 07777, row.mode);
    EXPECT_EQ(read_file(exe), kNewBuild);
  }
}

TEST(PosixSwapPlatformTest, SwapsAFileInPlaceAndKeepsTheBackup) {
  ProgramFolder program;
  PosixSwapPlatform platform(program.exe);
  RecordingUpdateOutput output;
  Status result = swap_in(platform, output);
  ASSERT_TRUE(result.ok()) << result.error().message;
  std::map<std::string, Entry> after = listing(program.folder.path());
  ASSERT_EQ(after.size(), 2u);
  EXPECT_EQ(after.at("prog").content, kNewBuild);
  EXPECT_EQ(after.at("prog").mode, 04750u);
  EXPECT_EQ(after.at("prog.old").content, "old build");
  EXPECT_EQ(after.at("prog.old").mode, 0750u);  // no longer set-user-ID
}

// Two updaters of one executable (two processes, each sure it runs the file at that path): the
// second must not treat the first one's new build as its own and move it to the backup name.
TEST(PosixSwapPlatformTest, SecondUpdaterOfTheSameExecutableSkipsTheSwap) {
  ProgramFolder program;
  PosixSwapPlatform first(program.exe);
  PosixSwapPlatform second(program.exe);
  RecordingUpdateOutput output;
  ASSERT_TRUE(swap_in(first, output).ok());
  Status again = swap_in(second, output, "#!/bin/sh\necho newer build\n");
  ASSERT_FALSE(again.ok());
  EXPECT_EQ(again.code(), ErrorCode::kSwapSkipped);
  EXPECT_EQ(again.error().message, "Binary swap skipped: " + program.exe.string() +
                                       " is no longer the running program (another update "
                                       "replaced it)");
  EXPECT_EQ(read_file(program.exe), kNewBuild);
  EXPECT_EQ(read_file(program.backup), "old build");
}

// While another swap holds the lock, a swap waits for it; the lock file goes with the last
// holder.
TEST(PosixSwapPlatformTest, SwapWaitsForTheLockOfAnotherSwap) {
  ProgramFolder program;
  PosixSwapPlatform holder(program.exe);
  ASSERT_FALSE(holder.lock_swaps(program.folder.path()).has_value());
  PosixSwapPlatform platform(program.exe);
  RecordingUpdateOutput output;
  std::optional<Status> result;
  std::thread swapper([&] { result = swap_in(platform, output); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(read_file(program.exe), "old build");  // still waiting
  holder.unlock_swaps();
  swapper.join();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(result->ok());
  EXPECT_EQ(read_file(program.exe), kNewBuild);
  EXPECT_FALSE(std::filesystem::exists(program.folder.path() / PosixSwapPlatform::kLockFileName));
}

// Anyone who can read the directory can lock it; that must not hold up an update.
TEST(PosixSwapPlatformTest, ALockOnTheDirectoryDoesNotBlockTheSwap) {
  ProgramFolder program;
  int held = ::open(program.folder.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  PosixSwapPlatform platform(program.exe);
  RecordingUpdateOutput output;
  Status result = swap_in(platform, output);
  ::close(held);
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(read_file(program.exe), kNewBuild);
}

// What is planted at the lock file's name is refused, never followed or used.
TEST(PosixSwapPlatformTest, PlantedLockFilesAreRefused) {
  struct Row {
    const char* name;
    std::function<void(const std::filesystem::path& lock, const std::filesystem::path& dir)> plant;
  };
  const Row rows[] = {
      {"a symbolic link",
       [](const auto& lock, const auto& dir) {
         std::filesystem::create_symlink(dir / "target", lock);
       }},
      {"a second link to another file",
       [](const auto& lock, const auto& dir) {
         write_text(dir / "target", "another file");
         std::filesystem::create_hard_link(dir / "target", lock);
       }},
      {"a directory",
       [](const auto& lock, const auto&) { std::filesystem::create_directory(lock); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ProgramFolder program;
    row.plant(program.folder.path() / PosixSwapPlatform::kLockFileName, program.folder.path());
    PosixSwapPlatform platform(program.exe);
    std::optional<OsError> error = platform.lock_swaps(program.folder.path());
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(std::filesystem::exists(program.folder.path() / "target") &&
                 read_file(program.folder.path() / "target") != "another file");
    EXPECT_EQ(read_file(program.exe), "old build");
  }
}

// Another user's file at the lock file's name (only root can make one here).
TEST(PosixSwapPlatformTest, AnotherUsersLockFileIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the lock file another owner";
  ProgramFolder program;
  const std::filesystem::path lock = program.folder.path() / PosixSwapPlatform::kLockFileName;
  write_text(lock, "");
  ASSERT_EQ(::chown(lock.c_str(), 65534, 65534), 0);
  PosixSwapPlatform platform(program.exe);
  RecordingUpdateOutput output;
  Status result = swap_in(platform, output);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message,
            "Failed to lock the executable's directory for the swap: the swap lock file "
            ".update_swap.lock belongs to another user or has another link (os error 1)");
  EXPECT_EQ(read_file(program.exe), "old build");
}

// A directory at the backup name would make every swap roll back at its last step: the swap is
// refused up front, saying why, and nothing changes.
TEST(PosixSwapPlatformTest, DirectoryAtTheBackupNameIsReported) {
  ProgramFolder program;
  std::filesystem::remove(program.backup);
  std::filesystem::create_directory(program.backup);
  const std::map<std::string, Entry> before = listing(program.folder.path());
  PosixSwapPlatform platform(program.exe);
  RecordingUpdateOutput output;
  Status result = swap_in(platform, output);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Binary swap refused: " + program.backup.string() +
                                        " is a directory, not a backup file; remove it so that "
                                        "the previous build can be kept there");
  EXPECT_EQ(listing(program.folder.path()), before);
}

// The steps go relative to the directory locked at the start: when the directory is moved away
// and another put in its place in the middle of the swap, the swap finishes in the directory it
// began in, and the other is not touched.
TEST(PosixSwapPlatformTest, DirectorySwappedMidSwapDoesNotSplitTheSteps) {
  testing::TempFolder root;
  const std::filesystem::path dir = root.path() / "bin";
  const std::filesystem::path moved = root.path() / "bin-moved";
  std::filesystem::create_directory(dir);
  write_text(dir / "prog", "old build");
  auto calls = std::make_shared<testing::FailingPosixCalls>();
  bool swapped = false;
  calls->before_each = [&](const std::string& call) {
    if (call != "linkat" || swapped) return;
    swapped = true;
    std::filesystem::rename(dir, moved);
    std::filesystem::create_directory(dir);
    write_text(dir / "prog", "decoy");
  };
  PosixSwapPlatform platform(dir / "prog", calls);
  RecordingUpdateOutput output;
  Status result = swap_in(platform, output);
  ASSERT_TRUE(swapped);
  ASSERT_TRUE(result.ok()) << result.error().message;
  std::set<std::string> names;
  for (const auto& [name, entry] : listing(moved)) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"prog", "prog.old"}));
  EXPECT_EQ(read_file(moved / "prog"), kNewBuild);
  EXPECT_EQ(read_file(moved / "prog.old"), "old build");
  EXPECT_EQ(listing(dir).size(), 1u);
  EXPECT_EQ(read_file(dir / "prog"), "decoy");
}

TEST(PosixSwapPlatformTest, LeftoversOfEndedProcessesAreRemoved) {
  ProgramFolder program;
  const std::filesystem::path& dir = program.folder.path();
  write_text(dir / ".update_new_2147483646.tmp", "left by an ended process");
  write_text(dir / ".update_old_2147483645.0123456789abcdef.tmp", "left by an ended process");
  const std::string alive = ".update_new_1.0123456789abcdef.tmp";  // pid 1 always runs
  write_text(dir / alive, "another process's, still running");
  PosixSwapPlatform platform(program.exe);
  RecordingUpdateOutput output;
  ASSERT_TRUE(swap_in(platform, output).ok());
  std::map<std::string, Entry> after = listing(dir);
  std::set<std::string> names;
  for (const auto& [name, entry] : after) names.insert(name);
  EXPECT_EQ(names, (std::set<std::string>{"prog", "prog.old", alive}));
}

TEST(PosixSwapPlatformTest, ErrorTextCarriesTheCode) {
  EXPECT_EQ(describe(os_error_from_errno(ENOENT)), "No such file or directory (os error 2)");
  PosixSwapPlatform platform;
  std::optional<OsError> error = platform.rename_replacing("/nonexistent/a", "/nonexistent/b");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(describe(*error), "No such file or directory (os error 2)");
}

TEST(PosixSwapPlatformTest, FileNamesThatAreNotUnicode) {
  PosixSwapPlatform platform;
  EXPECT_EQ(platform.file_name_text("/d/prog\xc3\xa9"), "prog\xc3\xa9");
  EXPECT_EQ(platform.file_name_text("/d/prog\xff"), std::nullopt);
  EXPECT_EQ(platform.display_text("/d\xff\xfe/prog\xc3"), "/d\xEF\xBF\xBD/prog\xEF\xBF\xBD");
}

TEST(Utf8TextTest, Table) {
  struct Row {
    const char* name;
    std::string bytes;
    bool valid;
    std::string lossy;
  };
  const std::string fffd = "\xEF\xBF\xBD";
  const Row rows[] = {
      {"ASCII", "abc", true, "abc"},
      {"two to four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", true,
       "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
      {"lone continuation",
       "a\x80"
       "b",
       false, "a" + fffd + "b"},
      {"overlong", "\xC0\xAF", false, fffd},
      {"surrogate", "\xED\xA0\x80", false, fffd},
      {"above U+10FFFF", "\xF4\x90\x80\x80", false, fffd},
      {"cut short", "x\xE2\x82", false, "x" + fffd},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(is_valid_utf8(row.bytes), row.valid);
    EXPECT_EQ(to_utf8_lossy(row.bytes), row.lossy);
  }
}

}  // namespace
}  // namespace tolmark::updater::platform
