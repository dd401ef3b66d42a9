// tolmark-scan --git and --staged, as a black box: the suite builds small repositories with
// Debian's git (fixed names and dates, so commit ids are the same on every run) and each row
// compares the whole standard output, whole standard error and exit status.
//
// The history of "repo" (oldest first):
//   c1  config.txt: an AWS key ID on line 1; notes.txt
//   c2  config.txt gains a line (the key's line untouched); logo.bin: binary, holding a key
//   f1  (branch feature, from c2) feature.txt: an e-mail address
//   c3  config.txt renamed settings.txt, unchanged
//   m   merge of feature (adds nothing of its own)
//   c4  the key deleted from settings.txt; copied into copy.txt; a submodule "vendor/lib"
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

const std::string kKey = "key AKIAABCDEFGHIJKLMNOP";

class HistoryCliTest : public ::testing::Test {
 protected:
  static std::vector<std::string> environment() {
    return {"PATH=/usr/bin:/bin",
            "HOME=" + root_.string(),
            "GIT_CONFIG_NOSYSTEM=1",
            "GIT_AUTHOR_NAME=Asha Rao",
            "GIT_AUTHOR_EMAIL=asha@example.in",
            "GIT_COMMITTER_NAME=Asha Rao",
            "GIT_COMMITTER_EMAIL=asha@example.in",
            "GIT_AUTHOR_DATE=2024-01-0" + std::to_string(day_) + "T10:00:00+05:30",
            "GIT_COMMITTER_DATE=2024-01-0" + std::to_string(day_) + "T10:00:00+05:30"};
  }

  // Runs git in `directory`; the suite stops on a failure.
  static void git(const fs::path& directory, std::vector<std::string> arguments) {
    ProgramRun run;
    run.argv = {"/usr/bin/git",
                "-C",
                directory.string(),
                "-c",
                "init.defaultBranch=main",
                "-c",
                "protocol.file.allow=always"};
    run.argv.insert(run.argv.end(), arguments.begin(), arguments.end());
    run.env = environment();
    const ProgramResult result = run_program(run);
    ASSERT_EQ(result.status, 0) << result.err;
  }

  static void commit(const fs::path& directory, const std::string& message) {
    ++day_;
    git(directory, {"add", "-A"});
    git(directory, {"commit", "-q", "-m", message});
  }

  static void SetUpTestSuite() {
    folder_ = std::make_unique<WorkFolder>("tolmark-history-cli");
    root_ = folder_->path();
    const fs::path repo = root_ / "repo";
    fs::create_directories(repo);
    git(repo, {"init", "-q"});
    write_file(repo / "config.txt", kKey + "\n");
    write_file(repo / "notes.txt", "hello\n");
    commit(repo, "c1 add config");
    write_file(repo / "config.txt", kKey + "\nregion = ap-south-1\n");
    write_file(repo / "logo.bin", std::string("\x89PNG\0", 5) + kKey);
    commit(repo, "c2 region");
    git(repo, {"checkout", "-q", "-b", "feature"});
    write_file(repo / "feature.txt", "owner asha@example.com\n");
    commit(repo, "f1 feature");
    git(repo, {"checkout", "-q", "main"});
    git(repo, {"mv", "config.txt", "settings.txt"});
    commit(repo, "c3 rename");
    ++day_;
    git(repo, {"merge", "-q", "--no-ff", "-m", "m merge feature", "feature"});
    write_file(repo / "settings.txt", "region = ap-south-1\n");
    write_file(repo / "copy.txt", "old " + kKey + "\n");
    git(repo, {"update-index", "--add", "--cacheinfo",
               "160000,1111111111111111111111111111111111111111,vendor/lib"});
    ++day_;
    git(repo, {"add", "settings.txt", "copy.txt"});
    git(repo, {"commit", "-q", "-m", "c4 delete key"});

    git(root_, {"clone", "-q", "--depth", "1", "file://" + repo.string(), "shallow"});
    fs::create_directories(root_ / "empty");
    git(root_ / "empty", {"init", "-q"});

    // Staged: a.txt gains a key line (then the working tree loses it again), b.txt has an
    // unstaged e-mail address, c.txt is not tracked at all.
    const fs::path stage = root_ / "stage";
    fs::create_directories(stage);
    git(stage, {"init", "-q"});
    write_file(stage / "a.txt", "one\n");
    write_file(stage / "b.txt", "two\n");
    commit(stage, "base");
    write_file(stage / "a.txt", "one\n" + kKey + "\n");
    git(stage, {"add", "a.txt"});
    write_file(stage / "a.txt", "one\n");
    write_file(stage / "b.txt", "two asha@example.com\n");
    write_file(stage / "c.txt", kKey + "\n");
    write_file(root_ / "fp.key", std::string(32, 'k'));
    fs::permissions(root_ / "fp.key", fs::perms::owner_read | fs::perms::owner_write);
  }
  static void TearDownTestSuite() { folder_.reset(); }
  static inline std::unique_ptr<WorkFolder> folder_;
  static inline fs::path root_;
  static inline int day_ = 0;
};

TEST_F(HistoryCliTest, WholeOutputAndStatus) {
  const std::vector<CliRow> cases = {
      {"each finding once, with the commit that added it",
       {"--git", "repo"},
       "ddc67da72337:config.txt:1:5: AWS Access Key ID (validated): "
       "AKIA****\nc6150f928bbb:feature.txt:1:7: Email Address (pattern): XXXX@XXXXXXe.com\n",
       "note: vendor/lib: skipped: a submodule (scan its own repository)\n2 findings in 2 commits; "
       "6 commits scanned (98 bytes added); skipped 1 binary file, 1 submodule\n",
       1},
      {"json carries the commit",
       {"--git", "--format", "json", "repo"},
       "{\"path\":\"config.txt\",\"commit\":\"ddc67da72337d62c1d6b8573966dc32016280a0d\","
       "\"author\":\"Asha "
       "Rao\",\"email\":\"asha@example.in\",\"date\":\"2024-01-01T10:00:00+05:30\",\"summary\":"
       "\"c1 add config\",\"line\":1,\"column\":5,\"rule_set\":\"secrets\",\"rule\":\"AWS Access "
       "Key "
       "ID\",\"sample\":\"AKIA****\",\"confidence\":\"validated\"}\n{\"path\":\"feature.txt\","
       "\"commit\":\"c6150f928bbb9641f05884b551a61cfc29e087cf\",\"author\":\"Asha "
       "Rao\",\"email\":\"asha@example.in\",\"date\":\"2024-01-03T10:00:00+05:30\",\"summary\":"
       "\"f1 feature\",\"line\":1,\"column\":7,\"rule_set\":\"identifiers\",\"rule\":\"Email "
       "Address\",\"sample\":\"XXXX@XXXXXXe.com\",\"confidence\":\"pattern\"}\n",
       "note: vendor/lib: skipped: a submodule (scan its own repository)\n",
       1},
      {"csv counts per file of each commit",
       {"--git", "--format", "csv", "repo"},
       "path,rule_set,rule,confidence,count\r\nconfig.txt,secrets,AWS Access Key ID,validated,1\r\n"
       "feature.txt,identifiers,Email Address,pattern,1\r\n",
       "note: vendor/lib: skipped: a submodule (scan its own repository)\n",
       1},
      {"a range",
       {"--git", "--git-range", "main~1..main", "repo"},
       "243602ad14e6:copy.txt:1:9: AWS Access Key ID (validated): AKIA****\n",
       "note: vendor/lib: skipped: a submodule (scan its own repository)\n1 finding in 1 commit; 1 "
       "commit scanned (28 bytes added); skipped 1 submodule\n",
       1},
      {"a shallow clone starts at its boundary",
       {"--git", "shallow"},
       "243602ad14e6:copy.txt:1:9: AWS Access Key ID (validated): "
       "AKIA****\n243602ad14e6:feature.txt:1:7: Email Address (pattern): XXXX@XXXXXXe.com\n",
       "note: vendor/lib: skipped: a submodule (scan its own repository)\n2 findings in 1 commit; "
       "1 commit scanned (74 bytes added); skipped 1 binary file, 1 submodule\n",
       1},
      {"a repository without commits",
       {"--git", "empty"},
       "",
       "0 findings in 0 commits; 0 commits scanned (0 bytes added)\n",
       0},
      {"not a repository",
       {"--git", "stage/..", "missing"},
       "",
       "error: stage/..: fatal: not a git repository (or any of the parent directories): "
       ".git\nerror: missing: fatal: cannot change to 'missing': No such file or directory\n0 "
       "findings in 0 commits; 0 commits scanned (0 bytes added); 2 repositories could not be "
       "read\n",
       3},
      {"staged lines only, as the index holds them",
       {"--staged", "stage"},
       "a.txt:2:5: AWS Access Key ID (validated): AKIA****\n",
       "1 finding in 1 file; 1 staged file scanned (24 bytes added)\n",
       1},
      {"write a baseline from the history",
       {"--git", "--quiet", "--fingerprint-key-file", "fp.key", "--write-baseline", "base.json",
        "repo"},
       "ddc67da72337:config.txt:1:5: AWS Access Key ID (validated): "
       "AKIA****\nc6150f928bbb:feature.txt:1:7: Email Address (pattern): XXXX@XXXXXXe.com\n",
       "",
       1},
      {"the baseline holds in every commit",
       {"--git", "--fingerprint-key-file", "fp.key", "--baseline", "base.json", "repo"},
       "",
       "note: vendor/lib: skipped: a submodule (scan its own repository)\n0 findings in 0 commits; "
       "6 commits scanned (98 bytes added); suppressed 2 by the baseline; skipped 1 binary file, 1 "
       "submodule\n",
       0},
      {"--git-range needs --git",
       {"--git-range", "a..b", "repo"},
       "",
       "error: --git-range only applies with --git\n\nUsage: tolmark-scan [OPTIONS] "
       "[PATH]...\n\nFor more information, try '--help'.\n",
       2},
      {"--git and --staged together",
       {"--git", "--staged"},
       "",
       "error: --git and --staged cannot be used together\n\nUsage: tolmark-scan [OPTIONS] "
       "[PATH]...\n\nFor more information, try '--help'.\n",
       2},
  };
  for (const CliRow& c : cases) {
    SCOPED_TRACE(c.name);
    expect_whole_output(
        run_cli(TOLMARK_SCAN_BINARY, c.args, {"PATH=/usr/bin:/bin", "HOME=" + root_.string()}), c);
  }
}

}  // namespace
}  // namespace tolmark::testing
