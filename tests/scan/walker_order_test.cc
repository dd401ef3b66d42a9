// The walk's order inside a directory: the byte order of the whole paths, so a directory's
// name sorts as if followed by "/" (after "a-b" and "a.txt", before "a0"), and bytes above 0x7F
// after every ASCII byte. Each listing detail gives the same order and sizes where it learns
// them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scan/walker.h"

namespace tolmark::scan {
namespace {

namespace fs = std::filesystem;

TEST(WalkerOrderTest, PathsComeInByteOrderOfTheWholePath) {
  std::string pattern = (fs::temp_directory_path() / "tolmark-order-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern;
  for (const char* name : {"ab", "a0", "a/x", "a.txt", "a.d/y", "a-b", "a\xc3\xa9", "A", "a/0"}) {
    fs::create_directories((root / name).parent_path());
    std::ofstream(root / name) << name;
  }
  const std::vector<std::string> expected = {"A",   "a-b", "a.d/y", "a.txt",    "a/0",
                                             "a/x", "a0",  "ab",    "a\xc3\xa9"};
  for (const bool need_sizes : {true, false}) {
    SCOPED_TRACE(need_sizes ? "every status read" : "typed by the listing");
    ScanOptions options;
    options.paths = {root.string()};
    Walker walker(options, need_sizes);
    std::vector<std::string> seen;
    while (std::optional<WalkItem> item = walker.next()) {
      ASSERT_EQ(item->kind, WalkItem::Kind::kFile);
      const std::string path = item->path.substr(root.string().size() + 1);
      seen.push_back(path);
      if (item->sized) {
        EXPECT_EQ(item->size, path.size()) << path;  // each file holds its own path
      } else {
        EXPECT_FALSE(need_sizes) << path;
      }
    }
    EXPECT_EQ(seen, expected);
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tolmark::scan
