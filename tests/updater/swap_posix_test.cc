// The POSIX layer on a real folder: permission bits, the symbolic-link guard, error texts and
// the UTF-8 helpers for file names. The swap of a running program is in self_update_test.cc.
#include "updater/platform/swap_posix.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "engines/hex_digest.h"
#include "tests/support/updater/recording_update_output.h"
#include "tests/updater/loopback_server.h"
#include "updater/platform/utf8_text.h"
#include "updater/swap.h"

namespace tolmark::updater::platform {
namespace {

// Reads the file in binary mode, so contents compare byte for byte with what was written and no
// newline translation happens.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_text(const std::filesystem::path& path, const std::string& text) {
  // The unnamed stream is flushed and closed at the end of this statement, so the file is complete
  // before anything reads, stats or renames it.
  std::ofstream(path, std::ios::binary) << text;
}

// Views the string's characters as unsigned bytes without copying, so the span is only valid while
// text lives; each call here uses it within the same statement or keeps the string in a local.
std::span<const std::uint8_t> as_bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Masks st_mode down to the permission, setuid, setgid and sticky bits, so the file-type bits
// never enter the comparison with an octal mode.
mode_t mode_of(const std::filesystem::path& path) {
  struct stat info;
  EXPECT_EQ(::stat(path.c_str(), &info), 0);
  return info.st_mode & 07777;
}

TEST(PosixSwapPlatformTest, StagedFileGetsTheExecutablesPermissionBits) {
  testing::TempFolder folder;
  std::filesystem::path exe = folder.path() / "prog";
  write_text(exe, "old");
  // 0751 gives group and others bits that a 077 umask would clear, which makes the mode check
  // below meaningful.
  ASSERT_EQ(::chmod(exe.c_str(), 0751), 0);
  mode_t old_mask = ::umask(077);  // a strict umask must not strip the executable bits
  PosixSwapPlatform platform;
  // Passing exe as the third argument asks the staged file to take exe's permission bits, and the
  // test expects exactly 0751 even though the umask in force is 077.
  std::optional<OsError> error =
      platform.write_file(folder.path() / "staged", as_bytes("new"), exe);
  ::umask(old_mask);
  ASSERT_FALSE(error.has_value()) << error->text;
  EXPECT_EQ(read_file(folder.path() / "staged"), "new");
  EXPECT_EQ(mode_of(folder.path() / "staged"), 0751u);
}

TEST(PosixSwapPlatformTest, StagingPathThatIsASymbolicLinkIsNotFollowed) {
  testing::TempFolder folder;
  std::filesystem::path exe = folder.path() / "prog";
  std::filesystem::path victim = folder.path() / "victim";
  write_text(exe, "old");
  write_text(victim, "precious");
  // The link sits at exactly the name swap_executable stages to for this process id, so the
  // staging write meets the link instead of a fresh name.
  std::filesystem::path staging = folder.path() / staging_file_name(::getpid());
  std::filesystem::create_symlink(victim, staging);

  PosixSwapPlatform platform(exe);
  RecordingUpdateOutput output;
  std::string bytes = "new";
  // The digest matches the bytes, so the only step that can fail is the staging write.
  Status result = swap_executable(platform, output, as_bytes(bytes),
                                  engines::hex_digest(engines::sha256(bytes)));
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message, "Failed to write new binary to staging path");
  // The cause is the system's error text followed by the errno in parentheses, the form checked in
  // ErrorTextCarriesTheCode; the write fails on the link instead of writing through it.
  EXPECT_EQ(result.error().cause, "Too many levels of symbolic links (os error 40)");
  // Nothing is touched: the link's target keeps its content, the executable is unchanged, no
  // backup appears and no success line is printed.
  EXPECT_EQ(read_file(victim), "precious");
  EXPECT_EQ(read_file(exe), "old");
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "prog.old"));
  EXPECT_TRUE(output.lines().empty());
}

TEST(PosixSwapPlatformTest, SwapsAFileInPlace) {
  testing::TempFolder folder;
  std::filesystem::path exe = folder.path() / "prog";
  write_text(exe, "old");
  // A stale backup already exists, so the test shows the swap replaces it with the executable it
  // set aside.
  write_text(folder.path() / "prog.old", "stale backup");
  PosixSwapPlatform platform(exe);
  RecordingUpdateOutput output;
  std::string bytes = "new";
  Status result = swap_executable(platform, output, as_bytes(bytes),
                                  engines::hex_digest(engines::sha256(bytes)));
  ASSERT_TRUE(result.ok()) << result.error().message;
  EXPECT_EQ(read_file(exe), "new");
  EXPECT_EQ(read_file(folder.path() / "prog.old"), "old");
  // Exactly two entries remain, prog and prog.old, so no staging, set-aside or other file is left
  // behind in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                          std::filesystem::directory_iterator()),
            2);
}

TEST(PosixSwapPlatformTest, ErrorTextCarriesTheCode) {
  EXPECT_EQ(describe(os_error_from_errno(ENOENT)), "No such file or directory (os error 2)");
  PosixSwapPlatform platform;
  // Both paths are in a directory that does not exist, so the real rename fails with ENOENT and
  // describe gives the same text as the direct conversion above.
  std::optional<OsError> error = platform.rename_replacing("/nonexistent/a", "/nonexistent/b");
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(describe(*error), "No such file or directory (os error 2)");
}

TEST(PosixSwapPlatformTest, FileNamesThatAreNotUnicode) {
  PosixSwapPlatform platform;
  // A valid UTF-8 file name comes back as its last component; a name with a byte that is not valid
  // UTF-8 gives nullopt rather than a lossy text.
  EXPECT_EQ(platform.file_name_text("/d/prog\xc3\xa9"), "prog\xc3\xa9");
  EXPECT_EQ(platform.file_name_text("/d/prog\xff"), std::nullopt);
  // display_text keeps the whole path and replaces invalid bytes with the replacement character;
  // the two invalid bytes after d yield a single one.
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
  // The lone-continuation literal is split after \x80 because a hex escape would otherwise swallow
  // the following b as another hex digit.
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
  // Each row checks both helpers, so an invalid row also fixes where the lossy form puts
  // replacement characters, for example one for a sequence cut short at the end.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(is_valid_utf8(row.bytes), row.valid);
    EXPECT_EQ(to_utf8_lossy(row.bytes), row.lossy);
  }
}

}  // namespace
}  // namespace tolmark::updater::platform
