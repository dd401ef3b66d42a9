// The reader of what `git log -p` and `git diff -p` print: commits, the files each changed,
// and the lines each added, with the line numbers those lines have in the new file.
//
// Git's output is taken as hostile: a commit header is a line that starts with a NUL byte
// (the format the history scan asks for; no line of a patch can start so), a hunk's lines are
// counted from its "@@ -a,b +c,d @@" header so that an added line that looks like a header
// ("+++ x") is still a line, and anything that does not parse ends the hunk and is ignored.
// Quoted paths ("b/we\"ird") are unquoted as git quotes them.
//
// Merges have no patch in this output (git shows none unless asked): what a merge brings was
// added by the commits merged. Submodules and binary files are reported, not read.
//
// Memory: the current commit and file; lines are handed out as they come.
// Thread-safety: a PatchParser belongs to one thread. Tested by tests/history/; fuzzed by
// tests/history/fuzz/patch_parser_fuzzer.cc.
#ifndef TOLMARK_HISTORY_PATCH_PARSER_H_
#define TOLMARK_HISTORY_PATCH_PARSER_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace tolmark::history {

struct Commit {
  std::string id;  // 40 (or 64) hex digits
  std::string author;
  std::string email;
  std::string date;  // strict ISO 8601, as git's %aI
  std::string summary;
};

// The --format that makes commit headers this parser reads.
inline constexpr std::string_view kCommitFormat =
    "--format=tformat:%x00commit%x00%H%x00%an%x00%ae%x00%aI%x00%s";

class PatchVisitor {
 public:
  virtual ~PatchVisitor() = default;
  virtual void commit(const Commit& commit) = 0;
  // A piece of an added line of `path` (without the "+"): its line number in the new file and
  // the bytes of the line before the piece (0 unless the line was too long for one piece).
  virtual void added(const std::string& path, std::string_view text, std::uint64_t line,
                     std::uint64_t bytes_before) = 0;
  enum class Skip { kBinary, kSubmodule };
  virtual void skipped(const std::string& path, Skip why) = 0;
};

class PatchParser {
 public:
  explicit PatchParser(PatchVisitor& visitor) : visitor_(visitor) {}

  // One line of the output, without its line feed. A line too long to be held is given in
  // pieces: `bytes_before` is then the bytes of the line given before this piece.
  void line(std::string_view text, std::uint64_t bytes_before = 0);

 private:
  void header_line(std::string_view text);
  void start_hunk(std::string_view text);

  PatchVisitor& visitor_;
  Commit commit_;
  std::string path_;  // the file being changed, as in the new tree
  bool submodule_ = false;
  bool in_hunk_ = false;
  std::uint64_t old_left_ = 0;  // lines of the hunk still to come
  std::uint64_t new_left_ = 0;
  std::uint64_t new_line_ = 0;     // number of the next line of the new file
  bool continuing_added_ = false;  // the last line given was added and may go on in pieces
  std::uint64_t added_line_ = 0;
};

// Git's quoting of a path in a patch header ("a\tb" in double quotes, octal for other
// bytes); a path not in quotes is returned as it is.
std::string unquote_path(std::string_view text);

}  // namespace tolmark::history

#endif  // TOLMARK_HISTORY_PATCH_PARSER_H_
