// The reader of git's patches, in process: each row is a piece of output as git prints it (or
// as a hostile repository could make it look) and the events it must give.
#include "history/patch_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tolmark::history {
namespace {

// The events as one text: "commit <id> <summary>", "+<path>:<line>:<text>", "skip <path>".
class Recording final : public PatchVisitor {
 public:
  void commit(const Commit& commit) override {
    events.push_back("commit " + commit.id + " " + commit.summary);
  }
  void added(const std::string& path, std::string_view text, std::uint64_t line,
             std::uint64_t bytes_before) override {
    events.push_back("+" + path + ":" + std::to_string(line) +
                     (bytes_before > 0 ? "@" + std::to_string(bytes_before) : "") + ":" +
                     std::string(text));
  }
  void skipped(const std::string& path, Skip why) override {
    events.push_back(std::string(why == Skip::kBinary ? "binary " : "submodule ") + path);
  }
  std::vector<std::string> events;
};

std::vector<std::string> parse(const std::string& output) {
  Recording recording;
  PatchParser parser(recording);
  std::size_t start = 0;
  while (start < output.size()) {
    const std::size_t end = output.find('\n', start);
    parser.line(std::string_view(output).substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return recording.events;
}

using namespace std::string_literals;

const std::string kHeader = "\0commit\0abc\0A\0a@x\0d\0one\n"s;

TEST(PatchParserTest, EventsOfGitOutput) {
  struct Case {
    std::string name;
    std::string output;
    std::vector<std::string> events;
  };
  const std::vector<Case> cases = {
      {"a commit, a hunk: context, removed and added lines numbered in the new file",
       kHeader + std::string("\ndiff --git a/f b/f\nindex 1..2 100644\n--- a/f\n+++ b/f\n"
                             "@@ -3,3 +3,4 @@ fn\n ctx\n-old\n+new1\n+new2\n ctx2\n\\ No newline "
                             "at end of file\n"),
       {"commit abc one", "+f:4:new1", "+f:5:new2"}},
      {"added lines that look like headers stay lines while the hunk counts them",
       std::string("diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -0,0 +1,3 @@\n"
                   "+++ b/evil\n+diff --git a/x b/x\n+@@ -1 +1 @@\n"),
       {"+f:1:++ b/evil", "+f:2:diff --git a/x b/x", "+f:3:@@ -1 +1 @@"}},
      {"a line past the hunk's count is a header again",
       std::string("diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -0,0 +1 @@\n+in\n+out\n"),
       {"+f:1:in"}},
      {"quoted paths are unquoted, a deleted file adds nothing",
       std::string("diff --git \"a/t\\tx\" \"b/t\\tx\"\n--- a/x\n+++ \"b/q\\\"\\303\\251\\tz\"\n"
                   "@@ -0,0 +1 @@\n+v\ndiff --git a/g b/g\n--- a/g\n+++ /dev/null\n"
                   "@@ -1 +0,0 @@\n-gone\n"),
       {"+q\"\xc3\xa9\tz:1:v"}},
      {"binary files and submodules are reported, a submodule's lines not handed out",
       std::string("diff --git a/b b/b\nBinary files /dev/null and b/b differ\n"
                   "diff --git a/s b/s\nnew file mode 160000\n--- /dev/null\n+++ b/s\n"
                   "@@ -0,0 +1 @@\n+Subproject commit 1111\n"),
       {"binary ", "submodule s"}},
      {"malformed hunks and headers are ignored",
       std::string("diff --git a/f b/f\n--- a/f\n+++ b/f\n@@ -x +1 @@\n+no\n@@ -0,0 +0,2 @@\n"
                   "+no\n@@ -1 +2\n+no\n") +
           std::string("\0commit\0short\n", 14),
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(parse(c.output), c.events);
  }
}

TEST(PatchParserTest, OverlongAddedLineComesInPieces) {
  Recording recording;
  PatchParser parser(recording);
  for (const char* line : {"diff --git a/f b/f", "--- a/f", "+++ b/f", "@@ -1 +1,3 @@"}) {
    parser.line(line);
  }
  parser.line("+abc");      // the first piece, with the line's "+"
  parser.line("def", 4);    // 4 bytes of the line before it: 3 of text
  parser.line(" context");  // line 2
  parser.line("+x");
  EXPECT_EQ(recording.events, (std::vector<std::string>{"+f:1:abc", "+f:1@3:def", "+f:3:x"}));
}

}  // namespace
}  // namespace tolmark::history
