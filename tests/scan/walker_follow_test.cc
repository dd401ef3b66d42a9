// The walk with --follow over links that fan out and join again (a DAG): each directory is
// walked once, whatever the number of paths that lead to it, so 2^depth paths cost depth
// directories.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scan/walker.h"

namespace tolmark::scan {
namespace {

namespace fs = std::filesystem;

TEST(WalkerFollowTest, EachDirectoryOnceThroughADagOfLinks) {
  std::string pattern = (fs::temp_directory_path() / "tolmark-dag-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  // d0/{a,b} -> d1, d1/{a,b} -> d2, ...: 2^16 paths reach d16.
  constexpr int kDepth = 16;
  for (int i = 0; i <= kDepth; ++i) {
    const fs::path level = root / ("d" + std::to_string(i));
    fs::create_directory(level);
    std::ofstream(level / "f.txt") << i << "\n";
    if (i > 0) {
      for (const char* name : {"a", "b"}) {
        fs::create_directory_symlink(level, root / ("d" + std::to_string(i - 1)) / name);
      }
    }
  }
  ScanOptions options;
  options.paths = {(root / "d0").string()};
  options.follow = true;
  Walker walker(options);
  std::vector<std::string> files;
  while (std::optional<WalkItem> item = walker.next()) {
    ASSERT_EQ(item->kind, WalkItem::Kind::kFile) << item->path << ": " << item->message;
    files.push_back(item->path.substr(root.string().size()));
    ASSERT_LE(files.size(), static_cast<std::size_t>(kDepth + 1));
  }
  std::vector<std::string> expected;
  std::string directory = "/d0";
  for (int i = 0; i <= kDepth; ++i) {
    expected.push_back(directory + "/f.txt");
    directory += "/a";
  }
  std::sort(expected.begin(), expected.end());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, expected);
  EXPECT_EQ(walker.counts().repeated_directories, static_cast<std::uint64_t>(kDepth));
  fs::remove_all(root);
}

}  // namespace
}  // namespace tolmark::scan
