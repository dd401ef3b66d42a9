// Baselines: the exact document written, a round trip, every refusal of the reader with its
// whole message, and the atomic replacement of the file.
#include "scan/baseline.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tolmark::scan {
namespace {

namespace fs = std::filesystem;

const std::string kCheck = "7088c9c7900c49f2dd550154731af917";
const std::string kFp1 = "1111111111111111aaaaaaaaaaaaaaaa";
const std::string kFp2 = "22222222222222220000000000000000";

Baseline sample() {
  BaselineBuilder builder(kCheck, {"pii", "secrets"});
  builder.add(kFp2, "secrets", "Stripe Secret Key", "src/b.py");
  builder.add(kFp1, "pii", "Indian Aadhaar UIDAI Number", "data/a.csv");
  builder.add(kFp2, "secrets", "Stripe Secret Key", "src/later.py");  // first path kept
  return std::move(builder).finish();
}

const std::string kSampleText = R"({
  "format": "tolmark-scan baseline",
  "version": 1,
  "key_check": "7088c9c7900c49f2dd550154731af917",
  "rule_sets": [
    "pii",
    "secrets"
  ],
  "findings": [
    {
      "fingerprint": "1111111111111111aaaaaaaaaaaaaaaa",
      "rule_set": "pii",
      "rule": "Indian Aadhaar UIDAI Number",
      "path": "data/a.csv"
    },
    {
      "fingerprint": "22222222222222220000000000000000",
      "rule_set": "secrets",
      "rule": "Stripe Secret Key",
      "path": "src/b.py"
    }
  ]
}
)";

TEST(BaselineTest, RendersSortedFirstPathDocumentAndReadsItBack) {
  EXPECT_EQ(render_baseline(sample()), kSampleText);
  auto parsed = parse_baseline(kSampleText, "b.json");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(render_baseline(parsed.value()), kSampleText);
  const BaselineFingerprints fingerprints(parsed.value());
  EXPECT_EQ(fingerprints.size(), 2u);
  EXPECT_TRUE(fingerprints.contains(kFp1));
  EXPECT_TRUE(fingerprints.contains(kFp2));
  EXPECT_FALSE(fingerprints.contains("1111111111111111aaaaaaaaaaaaaaab"));
  EXPECT_FALSE(fingerprints.contains(kFp1.substr(1)));
}

TEST(BaselineTest, RefusesWhatIsNotAVersionOneBaseline) {
  const std::string head =
      R"({"format": "tolmark-scan baseline", "version": 1, "key_check": ")" + kCheck + R"(", )";
  struct Case {
    std::string text;
    BaselineError code;
    std::string message;
  } cases[] = {
      {"", BaselineError::kMalformed,
       "baseline b.json: malformed: not valid JSON: it ends early (truncated?)"},
      {kSampleText.substr(0, 200), BaselineError::kMalformed,
       "baseline b.json: malformed: not valid JSON: it ends early (truncated?)"},
      {"{\"format\": x}", BaselineError::kMalformed,
       "baseline b.json: malformed: not valid JSON: at byte 12"},
      {head + R"("rule_sets": [], "findings": [], "n": 1e11111111111})", BaselineError::kMalformed,
       "baseline b.json: malformed: not valid JSON: a number is out of range"},
      {"[]", BaselineError::kMalformed,
       "baseline b.json: not a tolmark-scan baseline (no \"format\": \"tolmark-scan baseline\")"},
      {R"({"format": "other", "version": 1})", BaselineError::kMalformed,
       "baseline b.json: not a tolmark-scan baseline (no \"format\": \"tolmark-scan baseline\")"},
      {R"({"format": "tolmark-scan baseline", "version": 2, "whatever": []})",
       BaselineError::kOtherVersion,
       "baseline b.json: format version 2; this tolmark-scan reads version 1"},
      {R"({"format": "tolmark-scan baseline", "version": "1"})", BaselineError::kMalformed,
       "baseline b.json: malformed: \"version\" is not an integer"},
      {head + R"("rule_sets": [], "findings": [], "extra": 1})", BaselineError::kMalformed,
       "baseline b.json: malformed: unknown key \"extra\""},
      {R"({"format": "tolmark-scan baseline", "version": 1, "key_check": "ABC",
           "rule_sets": [], "findings": []})",
       BaselineError::kMalformed,
       "baseline b.json: malformed: \"key_check\" is not 32 lower-case hex digits"},
      {head + R"("rule_sets": [1], "findings": []})", BaselineError::kMalformed,
       "baseline b.json: malformed: \"rule_sets\" is not an array of strings"},
      {head + R"("rule_sets": [], "findings": {}})", BaselineError::kMalformed,
       "baseline b.json: malformed: \"findings\" is not an array"},
      {head + R"("rule_sets": [], "findings": [{"fingerprint": ")" + kFp1 +
           R"(", "rule_set": "pii", "path": "a"}]})",
       BaselineError::kMalformed, "baseline b.json: malformed: findings[0].rule is not a string"},
      {head + R"("rule_sets": [], "findings": [{"fingerprint": "12", "rule_set": "pii",
           "rule": "r", "path": "a"}]})",
       BaselineError::kMalformed,
       "baseline b.json: malformed: findings[0].fingerprint is not 32 lower-case hex digits"},
      {head + R"("rule_sets": [], "findings": [{"fingerprint": ")" + kFp1 +
           R"(", "rule_set": "pii", "rule": "r", "path": "a", "value": "x"}]})",
       BaselineError::kMalformed,
       "baseline b.json: malformed: findings[0] has an unknown key \"value\""},
      {std::string(100000, '['), BaselineError::kMalformed,
       "baseline b.json: malformed: nested too deeply"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.substr(0, 80));
    auto parsed = parse_baseline(c.text, "b.json");
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.code(), c.code);
    EXPECT_EQ(parsed.error().message, c.message);
  }
}

// The reader streams the document, yet judges it whole: keys may come in any order, and what
// a later key says (another version) outranks a bad entry met before it.
TEST(BaselineTest, KeysInAnyOrderAndTheDocumentJudgedWhole) {
  const std::string entries = R"([{"path": "data/a.csv", "rule": "Indian Aadhaar UIDAI Number",
      "rule_set": "pii", "fingerprint": ")" +
                              kFp1 + R"("}, {"fingerprint": ")" + kFp2 +
                              R"(", "rule_set": "secrets", "rule": "Stripe Secret Key",
      "path": "src/b.py"}])";
  const std::string reordered = R"({"findings": )" + entries +
                                R"(, "rule_sets": ["pii", "secrets"], "key_check": ")" + kCheck +
                                R"(", "version": 1, "format": "tolmark-scan baseline"})";
  auto parsed = parse_baseline(reordered, "b.json");
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(render_baseline(parsed.value()), kSampleText);

  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {R"({"findings": [{"fingerprint": "x"}], "format": "tolmark-scan baseline", "version": 2})",
       "baseline b.json: format version 2; this tolmark-scan reads version 1"},
      {R"({"format": "tolmark-scan baseline", "version": 1, "key_check": ")" + kCheck +
           R"(", "rule_sets": [], "findings": [{"fingerprint": ")" + kFp1 +
           R"(", "rule_set": "a", "rule": "b", "path": "c"}, {"fingerprint": ")" + kFp2 +
           R"(", "rule_set": "a", "rule": ["b"], "path": "c"}, 7]})",
       "baseline b.json: malformed: findings[1].rule is not a string"},
      {R"({"format": "tolmark-scan baseline", "version": 1, "x": {"y": [1, {"z": 2}]}})",
       "baseline b.json: malformed: unknown key \"x\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto refused = parse_baseline(c.text, "b.json");
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().message, c.message);
  }
}

TEST(BaselineTest, EntryBoundStopsTheReading) {
  BaselineBounds bounds;
  bounds.entries = 2;
  EXPECT_TRUE(parse_baseline(kSampleText, "b.json", bounds).ok());
  bounds.entries = 1;
  auto refused = parse_baseline(kSampleText, "b.json", bounds);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.code(), BaselineError::kTooLarge);
  EXPECT_EQ(refused.error().message,
            "baseline b.json: more than 1 findings, the most a baseline may hold");
}

class BaselineFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tolmark-baseline-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::vector<std::string> listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path dir_;
};

TEST_F(BaselineFileTest, WritesAtomicallyAndReadsUnderTheSameKeyOnly) {
  const std::string path = (dir_ / "baseline.json").string();
  std::ofstream(path) << "old contents";
  ASSERT_TRUE(write_baseline(path, sample()).ok());
  EXPECT_EQ(listing(), std::vector<std::string>{"baseline.json"});  // no temporary file left
  std::stringstream written;
  written << std::ifstream(path).rdbuf();
  EXPECT_EQ(written.str(), kSampleText);

  auto same_key = read_baseline(path, kCheck);
  ASSERT_TRUE(same_key.ok()) << same_key.error().message;
  EXPECT_EQ(same_key.value().size(), 2u);

  auto other_key = read_baseline(path, "00000000000000000000000000000000");
  ASSERT_FALSE(other_key.ok());
  EXPECT_EQ(other_key.code(), BaselineError::kOtherKey);
  EXPECT_EQ(other_key.error().message,
            "baseline " + path +
                ": written under another fingerprint key (its key check value differs); use the "
                "key it was written with, or write the baseline again");
}

TEST_F(BaselineFileTest, FailedWriteLeavesNothingBehind) {
  const std::string nowhere = (dir_ / "absent" / "b.json").string();
  auto written = write_baseline(nowhere, sample());
  ASSERT_FALSE(written.ok());
  EXPECT_EQ(written.code(), BaselineError::kWriteFailed);
  EXPECT_EQ(written.error().message,
            "baseline " + nowhere + ": cannot be written: No such file or directory");
  EXPECT_TRUE(listing().empty());
}

// Only a new file or a regular file of this user is replaced: a rename over a link, a FIFO, a
// directory or a device would put a regular file in its place (as root, over /dev/null).
TEST_F(BaselineFileTest, RefusesTargetsThatAreNotOurRegularFiles) {
  const std::string not_regular =
      "cannot be written: not a regular file (a link, device or other special file is never "
      "replaced)";
  std::ofstream(dir_ / "kept.txt") << "kept";
  fs::create_symlink("kept.txt", dir_ / "link.json");
  fs::create_symlink("/proc/self/fd/1", dir_ / "stdout.json");
  ASSERT_EQ(::mkfifo((dir_ / "fifo.json").c_str(), 0600), 0);
  fs::create_directory(dir_ / "dir.json");
  std::ofstream(dir_ / "theirs.json") << "theirs";
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((dir_ / "theirs.json").c_str(), 65534, 65534), 0);
  }

  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"link.json", not_regular},
      {"stdout.json", not_regular},
      {"fifo.json", not_regular},
      {"dir.json", "cannot be written: Is a directory"},
      {"theirs.json", root ? "cannot be written: the file belongs to another user" : ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / c.name).string();
    auto written = write_baseline(path, sample());
    if (c.message.empty()) {  // our own file, when not run as root
      EXPECT_TRUE(written.ok());
      continue;
    }
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().message, "baseline " + path + ": " + c.message);
  }
  EXPECT_EQ(listing(), (std::vector<std::string>{"dir.json", "fifo.json", "kept.txt", "link.json",
                                                 "stdout.json", "theirs.json"}));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.json"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "stdout.json"));
  EXPECT_TRUE(fs::is_fifo(dir_ / "fifo.json"));
  std::stringstream kept;
  kept << std::ifstream(dir_ / "kept.txt").rdbuf();
  EXPECT_EQ(kept.str(), "kept");
}

TEST_F(BaselineFileTest, MissingAndUnreadableFiles) {
  const std::string missing = (dir_ / "none.json").string();
  auto read = read_baseline(missing, kCheck);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.code(), BaselineError::kMissing);
  EXPECT_EQ(read.error().message, "baseline " + missing + ": no such file");

  read = read_baseline(dir_.string(), kCheck);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.code(), BaselineError::kUnreadable);
  EXPECT_EQ(read.error().message, "baseline " + dir_.string() + ": not a regular file");
}

// The byte bound is checked from the file's size before anything is read: a sparse file one byte
// over it (no disk used) is refused at once.
TEST_F(BaselineFileTest, ByteBoundFromTheFileSize) {
  const std::string path = (dir_ / "b.json").string();
  ASSERT_TRUE(write_baseline(path, sample()).ok());
  const std::uint64_t size = fs::file_size(path);
  BaselineBounds bounds;
  bounds.bytes = size;
  EXPECT_TRUE(read_baseline(path, kCheck, bounds).ok());
  bounds.bytes = size - 1;
  auto refused = read_baseline(path, kCheck, bounds);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.code(), BaselineError::kTooLarge);
  EXPECT_EQ(refused.error().message, "baseline " + path + ": more than " +
                                         std::to_string(size - 1) +
                                         " bytes, the most a baseline may hold");

  const std::string huge = (dir_ / "huge.json").string();
  std::ofstream(huge) << "{";
  fs::resize_file(huge, kMaxBaselineBytes + 1);
  refused = read_baseline(huge, kCheck);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message,
            "baseline " + huge + ": more than 536870912 bytes, the most a baseline may hold");
}

// A file whose size says nothing (a /proc file claims 0 bytes) is still read only to one byte
// past the bound.
TEST(BaselineTest, ByteBoundWhileReading) {
  BaselineBounds bounds;
  bounds.bytes = 10;
  auto refused = read_baseline("/proc/self/status", kCheck, bounds);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.code(), BaselineError::kTooLarge);
  EXPECT_EQ(refused.error().message,
            "baseline /proc/self/status: more than 10 bytes, the most a baseline may hold");
}

}  // namespace
}  // namespace tolmark::scan
