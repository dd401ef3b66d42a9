// The walk against a tree that changes under it: between the listing of a directory and the
// use of its entries, a subdirectory or a file is swapped for a symbolic link to a place outside
// the tree (or for another file). The walk must neither enter nor read what the link leads to;
// a file's own directory renamed away and replaced by a link still reads the file listed.
// Driven step by step through Walker::next(), so no timing is involved. Every case runs with
// each file's status read by the listing and with files typed by the listing alone (checked
// by their file number when opened).
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "scan/platform/files.h"
#include "scan/walker.h"

namespace tolmark::scan {
namespace {

namespace fs = std::filesystem;

void write_file(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// What a worker would read of a walk item: its bytes, or the reason it was refused.
std::string read_item(const WalkItem& item, bool follow) {
  int fd = -1;
  std::uint64_t size = 0;
  const int error = item.parent != nullptr ? platform::open_file_at(*item.parent, item.name, follow,
                                                                    item.identity, fd, size)
                                           : platform::open_file(item.path, item.regular, fd, size);
  if (error == platform::kReplacedSinceListed) return "<replaced>";
  if (error != 0) return "<error " + std::to_string(error) + ">";
  std::string bytes(4096, '\0');
  const long long got = platform::read_some(fd, bytes.data(), bytes.size());
  platform::close_file(fd);
  bytes.resize(got < 0 ? 0 : static_cast<std::size_t>(got));
  return bytes;
}

class WalkerRaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolmark-race-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
    write_file(base_ / "outside" / "leak.txt", "SECRET OUTSIDE\n");
    write_file(base_ / "outside" / "x.txt", "OUTSIDE X\n");
  }
  void TearDown() override { fs::remove_all(base_); }
  fs::path base_;
};

struct Swap {
  std::string name;
  bool follow;
  std::function<void(const fs::path& tree, const fs::path& outside)> after_first_item;
  std::vector<std::string> seen;  // "path: what was read or the message", in walk order
};

TEST_F(WalkerRaceTest, EntriesSwappedAfterTheListingAreNeitherEnteredNorRead) {
  const std::vector<Swap> swaps = {
      {"a directory swapped for a link",
       false,
       [](const fs::path& tree, const fs::path& outside) {
         fs::remove_all(tree / "sub");
         fs::create_directory_symlink(outside, tree / "sub");
       },
       {"T/a.txt: a\n",
        "T/sub: replaced after it was listed (by a link or another directory); not entered",
        "T/z.txt: z\n"}},
      {"a file swapped for a link",
       false,
       [](const fs::path& tree, const fs::path& outside) {
         fs::remove(tree / "z.txt");
         fs::create_symlink(outside / "leak.txt", tree / "z.txt");
       },
       {"T/a.txt: a\n", "T/sub/x.txt: x\n", "T/z.txt: <replaced>"}},
      {"a file swapped for a link, with --follow",
       true,
       [](const fs::path& tree, const fs::path& outside) {
         fs::remove(tree / "z.txt");
         fs::create_symlink(outside / "leak.txt", tree / "z.txt");
       },
       {"T/a.txt: a\n", "T/sub/x.txt: x\n", "T/z.txt: <replaced>"}},
      {"a file swapped for another file",
       false,
       [](const fs::path& tree, const fs::path&) {
         write_file(tree / "z.new", "new\n");  // made first, so it cannot reuse z.txt's inode
         fs::rename(tree / "z.new", tree / "z.txt");
       },
       {"T/a.txt: a\n", "T/sub/x.txt: x\n", "T/z.txt: <replaced>"}},
  };
  for (const bool need_sizes : {true, false}) {
    for (const Swap& swap : swaps) {
      SCOPED_TRACE(swap.name + (need_sizes ? ", every status read" : ", typed by the listing"));
      const fs::path tree = base_ / "T";
      fs::remove_all(tree);
      write_file(tree / "a.txt", "a\n");
      write_file(tree / "sub" / "x.txt", "x\n");
      write_file(tree / "z.txt", "z\n");
      ASSERT_EQ(::chdir(base_.c_str()), 0);

      ScanOptions options;
      options.paths = {"T"};
      options.follow = swap.follow;
      Walker walker(options, need_sizes);
      std::vector<std::string> seen;
      while (std::optional<WalkItem> item = walker.next()) {
        if (item->kind == WalkItem::Kind::kFile) {
          seen.push_back(item->path + ": " + read_item(*item, swap.follow));
        } else {
          seen.push_back(item->path + ": " + item->message);
        }
        if (seen.size() == 1) swap.after_first_item(tree, base_ / "outside");
      }
      EXPECT_EQ(seen, swap.seen);
    }
  }
}

// A file item keeps its directory open: renaming the directory away and putting a link in its
// place after the listing still reads the file that was listed, through the opened directory.
TEST_F(WalkerRaceTest, FileIsOpenedThroughItsListedDirectory) {
  const fs::path tree = base_ / "T";
  write_file(tree / "sub" / "x.txt", "x\n");
  ASSERT_EQ(::chdir(base_.c_str()), 0);
  ScanOptions options;
  options.paths = {"T"};
  Walker walker(options, /*need_sizes=*/false);
  std::optional<WalkItem> item = walker.next();
  ASSERT_TRUE(item.has_value());
  ASSERT_EQ(item->path, "T/sub/x.txt");
  fs::rename(tree / "sub", base_ / "moved");
  fs::create_directory_symlink(base_ / "outside", tree / "sub");
  EXPECT_EQ(read_item(*item, false), "x\n");
  EXPECT_FALSE(walker.next().has_value());
}

// A file with another one mounted over it: a listing that types files by name sees the number
// of the file underneath, the open sees the mounted one. Nothing can replace a mount point
// while it is mounted, so it is read, not refused as replaced. Mounting needs a private mount
// namespace (root): made in a child process, which says "skip" where it cannot.
TEST_F(WalkerRaceTest, FileMountedOverAListedFileIsRead) {
  const fs::path tree = base_ / "T";
  write_file(tree / "covered.txt", "covered\n");
  ASSERT_EQ(::chdir(base_.c_str()), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_fds[0]);
    std::string said = "skip";
    const std::string mounted = (base_ / "outside" / "x.txt").string();
    const std::string covered = (tree / "covered.txt").string();
    if (::unshare(CLONE_NEWNS) == 0 &&
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount(mounted.c_str(), covered.c_str(), nullptr, MS_BIND, nullptr) == 0) {
      said.clear();
      for (const bool need_sizes : {true, false}) {
        ScanOptions options;
        options.paths = {"T"};
        Walker walker(options, need_sizes);
        while (std::optional<WalkItem> item = walker.next()) {
          said += item->path + ": " + read_item(*item, false);
        }
      }
    }
    const bool written =
        ::write(pipe_fds[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe_fds[1]);
  std::string said;
  char buffer[256];
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
    said.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  if (said == "skip") GTEST_SKIP() << "no private mount namespace here (needs root)";
  EXPECT_EQ(said, "T/covered.txt: OUTSIDE X\nT/covered.txt: OUTSIDE X\n");
}

}  // namespace
}  // namespace tolmark::scan
