// Key files: each rule of base/crypto/key_file.h, with the whole message a user would see.
#include "base/crypto/key_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace tolmark::base {
namespace {

namespace fs = std::filesystem;

class KeyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolmark-key-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

const std::string k32 = "0123456789abcdef0123456789abcdef";

TEST_F(KeyFileTest, AcceptsKeysAndDropsTrailingLineEndings) {
  struct Case {
    std::string content;
    std::string key;
  } cases[] = {
      {k32, k32},
      {k32 + "\n", k32},
      {k32 + "\r\n", k32},
      {k32 + "\n\n\r\n", k32},
      {"\n" + k32, "\n" + k32},                        // only line endings at the end are dropped
      {k32 + " ", k32 + " "},                          // spaces are key bytes
      {std::string(32, '\0'), std::string(32, '\0')},  // raw bytes are fine
      {std::string(kMaxKeyFileBytes, 'k'), std::string(kMaxKeyFileBytes, 'k')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content.size());
    auto key = read_key_file(write("key", c.content), "fingerprint key file");
    ASSERT_TRUE(key.ok()) << key.error().message;
    EXPECT_EQ(key.value().bytes(), c.key);
  }
}

TEST_F(KeyFileTest, RefusesWithClearMessages) {
  const std::string dir = dir_.string();
  const std::string fifo = dir + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    KeyFileError code;
    std::string message;
  } cases[] = {
      {dir + "/absent", KeyFileError::kMissing, "key file " + dir + "/absent: no such file"},
      {dir, KeyFileError::kNotRegular, "key file " + dir + ": not a regular file"},
      // A FIFO would block a reader forever: refused by its type, never opened.
      {fifo, KeyFileError::kNotRegular, "key file " + fifo + ": not a regular file"},
      {write("empty", ""), KeyFileError::kTooShort,
       "key file " + dir +
           "/empty: is empty; a key needs at least 32 (make one with: openssl "
           "rand -hex 32 > FILE)"},
      {write("newline", "\n"), KeyFileError::kTooShort,
       "key file " + dir +
           "/newline: is empty; a key needs at least 32 (make one with: openssl "
           "rand -hex 32 > FILE)"},
      {write("short", k32.substr(1) + "\n"), KeyFileError::kTooShort,
       "key file " + dir +
           "/short: holds 31 bytes; a key needs at least 32 (make one with: "
           "openssl rand -hex 32 > FILE)"},
      {write("large", std::string(kMaxKeyFileBytes + 1, 'k')), KeyFileError::kTooLarge,
       "key file " + dir +
           "/large: larger than 4096 bytes; a key file holds the key and "
           "nothing else"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto key = read_key_file(c.path, "key file");
    ASSERT_FALSE(key.ok());
    EXPECT_EQ(key.code(), c.code);
    EXPECT_EQ(key.error().message, c.message);
  }
}

TEST_F(KeyFileTest, UnreadableFile) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  const std::string path = write("locked", k32);
  ASSERT_EQ(chmod(path.c_str(), 0), 0);
  auto key = read_key_file(path, "key file");
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.code(), KeyFileError::kUnreadable);
  EXPECT_EQ(key.error().message, "key file " + path + ": cannot be read: Permission denied");
}

}  // namespace
}  // namespace tolmark::base
