// tolmark-scan over archives, as a black box: each row runs the built program on archives the
// suite makes (tests/archives/archive_maker.h) and compares its whole standard output, whole
// standard error and exit status. Covers every format and compression, nesting, recognition by
// content, encrypted and damaged archives, names that climb out of the tree, the bomb limits
// and --no-archives.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/archives/archive_maker.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

const std::string kKey = "key AKIAABCDEFGHIJKLMNOP\n";  // an AWS key ID on line 1, column 5
const std::string kMail = "id,mail\n7,asha@example.com\n";

// Text that does not compress: the tail of an archive cut short is still unread.
std::string noise(std::size_t size) {
  std::string text;
  std::uint32_t state = 12345;
  while (text.size() < size) {
    state = state * 1103515245u + 12345u;
    text.push_back(static_cast<char>('a' + (state >> 16) % 26));
    if (text.size() % 64 == 0) text.push_back('\n');
  }
  return text;
}

class ArchiveCliTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<WorkFolder>("tolmark-archive-cli");
    root_ = folder_->path();
    const auto make = [](ArchiveFormat format, ArchiveFilter filter,
                         std::vector<std::pair<std::string, std::string>> members) {
      return make_archive({format, filter, std::move(members), ""});
    };
    const std::string inner =
        make(ArchiveFormat::kZip, ArchiveFilter::kNone,
             {{"people.csv", kMail}, {"logo.png", std::string("\x89PNG\0", 5)}});
    write_file(root_ / "outer.tar.gz", make(ArchiveFormat::kTar, ArchiveFilter::kGzip,
                                            {{"inner.zip", inner}, {"notes.txt", kKey}}));
    write_file(root_ / "b.tar.bz2",
               make(ArchiveFormat::kTar, ArchiveFilter::kBzip2, {{"b", kKey}}));
    write_file(root_ / "x.tar.xz", make(ArchiveFormat::kTar, ArchiveFilter::kXz, {{"x", kKey}}));
    write_file(root_ / "z.tar.zst", make(ArchiveFormat::kTar, ArchiveFilter::kZstd, {{"z", kKey}}));
    write_file(root_ / "s.7z", make(ArchiveFormat::kSevenZip, ArchiveFilter::kNone, {{"s", kKey}}));
    write_file(root_ / "notes.txt.gz",
               make(ArchiveFormat::kRaw, ArchiveFilter::kGzip, {{"", kKey}}));
    // Recognised by content: a zip under a name that says text, text under a name that says zip.
    write_file(root_ / "export.txt",
               make(ArchiveFormat::kZip, ArchiveFilter::kNone, {{"e", kKey}}));
    write_file(root_ / "fake.zip", kKey);
    write_file(root_ / "locked.zip", make_archive({ArchiveFormat::kZip,
                                                   ArchiveFilter::kNone,
                                                   {{"secret.txt", kKey}, {"plain.txt", kKey}},
                                                   "hunter2"}));
    const std::string damaged = make(ArchiveFormat::kTar, ArchiveFilter::kGzip,
                                     {{"first.txt", kKey}, {"rest.txt", noise(1 << 20)}});
    write_file(root_ / "cut.tar.gz", damaged.substr(0, damaged.size() * 3 / 4));
    write_file(root_ / "climb.zip", make(ArchiveFormat::kZip, ArchiveFilter::kNone,
                                         {{"../../etc/passwd", kKey}, {"/abs/x", kKey}}));
    // 20 MiB of one letter: a few hundred bytes of zstd, a ratio far beyond any real export.
    write_file(root_ / "bomb.zst",
               make(ArchiveFormat::kRaw, ArchiveFilter::kZstd, {{"", std::string(20 << 20, 'a')}}));
  }
  static void TearDownTestSuite() { folder_.reset(); }
  static inline std::unique_ptr<WorkFolder> folder_;
  static inline fs::path root_;
};

TEST_F(ArchiveCliTest, WholeOutputAndStatus) {
  const std::vector<CliRow> cases = {
      {"nested path through each archive, binary member skipped",
       {"outer.tar.gz"},
       "outer.tar.gz!inner.zip!people.csv:2:3: Email Address (pattern): XXXX@XXXXXXe.com\n"
       "outer.tar.gz!notes.txt:1:5: AWS Access Key ID (validated): AKIA****\n",
       "2 findings in 1 file; 2 files scanned (52 bytes); skipped 1 binary file\n",
       1},
      {"every compression and 7z, a bare compressed stream named after its file",
       {"--format", "json", "b.tar.bz2", "x.tar.xz", "z.tar.zst", "s.7z", "notes.txt.gz"},
       "{\"path\":\"b.tar.bz2!b\",\"line\":1,\"column\":5,\"offset\":4,\"rule_set\":\"secrets\","
       "\"rule\":\"AWS Access Key ID\",\"sample\":\"AKIA****\",\"confidence\":\"validated\"}\n"
       "{\"path\":\"x.tar.xz!x\",\"line\":1,\"column\":5,\"offset\":4,\"rule_set\":\"secrets\","
       "\"rule\":\"AWS Access Key ID\",\"sample\":\"AKIA****\",\"confidence\":\"validated\"}\n"
       "{\"path\":\"z.tar.zst!z\",\"line\":1,\"column\":5,\"offset\":4,\"rule_set\":\"secrets\","
       "\"rule\":\"AWS Access Key ID\",\"sample\":\"AKIA****\",\"confidence\":\"validated\"}\n"
       "{\"path\":\"s.7z!s\",\"line\":1,\"column\":5,\"offset\":4,\"rule_set\":\"secrets\","
       "\"rule\":\"AWS Access Key ID\",\"sample\":\"AKIA****\",\"confidence\":\"validated\"}\n"
       "{\"path\":\"notes.txt.gz!notes.txt\",\"line\":1,\"column\":5,\"offset\":4,\"rule_set\":"
       "\"secrets\",\"rule\":\"AWS Access Key "
       "ID\",\"sample\":\"AKIA****\",\"confidence\":\"validated\"}\n"
       "",
       "",
       1},
      {"recognised by content, not by name",
       {"export.txt", "fake.zip"},
       "export.txt!e:1:5: AWS Access Key ID (validated): AKIA****\n"
       "fake.zip:1:5: AWS Access Key ID (validated): AKIA****\n",
       "2 findings in 2 files; 2 files scanned (50 bytes)\n",
       1},
      {"recognised however short the reads (the first read is also the sniff)",
       {"--testing-only-read-size", "1", "export.txt", "fake.zip"},
       "export.txt!e:1:5: AWS Access Key ID (validated): AKIA****\n"
       "fake.zip:1:5: AWS Access Key ID (validated): AKIA****\n",
       "2 findings in 2 files; 2 files scanned (50 bytes)\n",
       1},
      {"csv rows per member",
       {"--format", "csv", "outer.tar.gz"},
       "path,rule_set,rule,confidence,count\r\n"
       "outer.tar.gz!inner.zip!people.csv,identifiers,Email Address,pattern,1\r\n"
       "outer.tar.gz!notes.txt,secrets,AWS Access Key ID,validated,1\r\n",
       "",
       1},
      {"encrypted members reported, not read",
       {"locked.zip"},
       "",
       "error: locked.zip!secret.txt: encrypted, not read\n"
       "error: locked.zip!plain.txt: encrypted, not read\n"
       "0 findings in 0 files; 0 files scanned (0 bytes); 2 inputs could not be read\n",
       3},
      {"damaged archive: what came before the damage, then the reason",
       {"cut.tar.gz"},
       "cut.tar.gz!first.txt:1:5: AWS Access Key ID (validated): AKIA****\n",
       "error: cut.tar.gz!rest.txt: damaged archive: truncated gzip input\n"
       "1 finding in 1 file; 2 files scanned (524825 bytes); 1 input could not be read\n",
       3},
      {"names that climb out of the tree are only names",
       {"--format", "json", "climb.zip"},
       "{\"path\":\"climb.zip!../../etc/"
       "passwd\",\"line\":1,\"column\":5,\"offset\":4,\"rule_set\":\"secrets\",\"rule\":\"AWS "
       "Access Key ID\",\"sample\":\"AKIA****\",\"confidence\":\"validated\"}\n"
       "{\"path\":\"climb.zip!/abs/"
       "x\",\"line\":1,\"column\":5,\"offset\":4,\"rule_set\":\"secrets\",\"rule\":\"AWS Access "
       "Key ID\",\"sample\":\"AKIA****\",\"confidence\":\"validated\"}\n",
       "",
       1},
      {"bomb stopped by the expansion ratio",
       {"bomb.zst"},
       "",
       "error: bomb.zst!bomb: stopped: expands more than 1000 times (a decompression bomb?)\n"
       "0 findings in 0 files; 1 file scanned (16777216 bytes); 1 input could not be read\n",
       3},
      {"bomb stopped by the expanded bytes",
       {"--max-archive-bytes", "40", "outer.tar.gz"},
       "",
       "error: outer.tar.gz!inner.zip: stopped: expands to more than 40 bytes (a decompression "
       "bomb?)\n0 findings in 0 files; 0 files scanned (0 bytes); 1 input could not be read\n",
       3},
      {"bomb stopped by the depth",
       {"--max-archive-depth", "1", "outer.tar.gz"},
       "",
       "error: outer.tar.gz!inner.zip: stopped: archives nested more than 1 deep\n"
       "0 findings in 0 files; 0 files scanned (0 bytes); 1 input could not be read\n",
       3},
      {"--no-archives: binary files as before",
       {"--no-archives", "outer.tar.gz", "export.txt"},
       "",
       "0 findings in 0 files; 0 files scanned (0 bytes); skipped 2 binary files\n",
       0},
  };
  for (const CliRow& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    run.argv = {TOLMARK_SCAN_BINARY, "-j", "1"};
    run.argv.insert(run.argv.end(), c.args.begin(), c.args.end());
    expect_whole_output(run_program(run), c);
  }
  // Nothing was written outside the fixture, whatever the members' names said.
  EXPECT_FALSE(fs::exists(root_ / "abs"));
}

// Members carry their own paths through the ordered output: with several threads, archives
// and plain files mixed (a member's findings, a binary member, a member's error), the output is
// the one thread's, byte for byte, in every format that prints members.
TEST_F(ArchiveCliTest, MembersComeOutAsWithOneThread) {
  for (int i = 0; i < 40; ++i) {
    const fs::path name = root_ / "mixed" / ("f" + std::to_string(100 + i));
    if (i % 3 == 0) {
      write_file(name.string() + ".txt", kMail);
    } else {
      std::vector<std::pair<std::string, std::string>> members = {
          {"a.csv", kMail}, {"b.bin", std::string("\0x", 2)}, {"c.txt", kKey}};
      if (i % 5 == 0) members.emplace_back("d.zip", "PK\x03\x04 not a zip");  // an error
      write_file(name.string() + ".tar",
                 make_archive({ArchiveFormat::kTar, ArchiveFilter::kNone, std::move(members), ""}));
    }
  }
  for (const char* format : {"text", "json", "csv"}) {
    SCOPED_TRACE(format);
    ProgramRun one;
    one.argv = {TOLMARK_SCAN_BINARY, "-j", "1", "--format", format, "mixed"};
    const ProgramResult expected = run_program(one);
    EXPECT_NE(expected.out.find("f138.tar!c.txt"), std::string::npos);
    for (const char* threads : {"2", "3"}) {
      SCOPED_TRACE(threads);
      ProgramRun many = one;
      many.argv[2] = threads;
      const ProgramResult result = run_program(many);
      EXPECT_EQ(result.out, expected.out);
      EXPECT_EQ(result.err, expected.err);
      EXPECT_EQ(result.status, expected.status);
    }
  }
}

}  // namespace
}  // namespace tolmark::testing
