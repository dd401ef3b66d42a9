#include "history/patch_parser.h"

#include <charconv>
#include <vector>

namespace tolmark::history {
namespace {

std::vector<std::string_view> split_nul(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t nul = text.find('\0', start);
    fields.push_back(text.substr(start, nul == std::string_view::npos ? text.npos : nul - start));
    if (nul == std::string_view::npos) return fields;
    start = nul + 1;
  }
}

// "12" or "12,3" from the front of `text`; false when it is neither.
bool parse_range(std::string_view& text, std::uint64_t& start, std::uint64_t& count) {
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), start);
  if (error != std::errc()) return false;
  count = 1;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  if (!text.empty() && text.front() == ',') {
    text.remove_prefix(1);
    auto [count_end, count_error] = std::from_chars(text.data(), text.data() + text.size(), count);
    if (count_error != std::errc()) return false;
    text.remove_prefix(static_cast<std::size_t>(count_end - text.data()));
  }
  return true;
}

}  // namespace

std::string unquote_path(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  text = text.substr(1, text.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    const char next = text[++i];
    switch (next) {
      case 'a':
        out.push_back('\a');
        break;
      case 'b':
        out.push_back('\b');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 'v':
        out.push_back('\v');
        break;
      case 'f':
        out.push_back('\f');
        break;
      case 'r':
        out.push_back('\r');
        break;
      default:
        if (next >= '0' && next <= '7') {
          unsigned value = 0;
          std::size_t digits = 0;
          while (digits < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7') {
            value = value * 8 + static_cast<unsigned>(text[i] - '0');
            ++i;
            ++digits;
          }
          --i;
          out.push_back(static_cast<char>(value & 0xff));
        } else {
          out.push_back(next);  // \" and \\ and anything git may add
        }
    }
  }
  return out;
}

void PatchParser::line(std::string_view text, std::uint64_t bytes_before) {
  if (bytes_before > 0) {  // the rest of an overlong line
    if (continuing_added_) visitor_.added(path_, text, added_line_, bytes_before - 1);
    return;
  }
  continuing_added_ = false;
  if (in_hunk_ && (old_left_ > 0 || new_left_ > 0) && !text.empty()) {
    switch (text.front()) {
      case '+':
        if (new_left_ == 0) break;
        --new_left_;
        added_line_ = new_line_++;
        if (!submodule_) {
          continuing_added_ = true;
          visitor_.added(path_, text.substr(1), added_line_, 0);
        }
        return;
      case '-':
        if (old_left_ == 0) break;
        --old_left_;
        return;
      case ' ':
        if (old_left_ == 0 || new_left_ == 0) break;
        --old_left_;
        --new_left_;
        ++new_line_;
        return;
      case '\\':  // "\ No newline at end of file"
        return;
      default:
        break;
    }
  }
  if (in_hunk_ && !text.empty() && text.front() == '\\') return;
  in_hunk_ = false;
  header_line(text);
}

void PatchParser::header_line(std::string_view text) {
  if (!text.empty() && text.front() == '\0') {
    const std::vector<std::string_view> fields = split_nul(text);
    if (fields.size() < 7 || fields[1] != "commit") return;
    commit_.id = fields[2];
    commit_.author = fields[3];
    commit_.email = fields[4];
    commit_.date = fields[5];
    commit_.summary = fields[6];
    path_.clear();
    visitor_.commit(commit_);
    return;
  }
  if (text.starts_with("diff --git ")) {
    path_.clear();
    submodule_ = false;
    return;
  }
  if (text.starts_with("new file mode 160000") ||
      (text.starts_with("index ") && text.ends_with(" 160000"))) {
    submodule_ = true;
    return;
  }
  if (text.starts_with("+++ ")) {
    const std::string path = unquote_path(text.substr(4));
    path_ = path.starts_with("b/") ? path.substr(2) : std::string();  // "/dev/null": deleted
    if (submodule_ && !path_.empty()) visitor_.skipped(path_, PatchVisitor::Skip::kSubmodule);
    return;
  }
  if (text.starts_with("Binary files ") || text == "GIT binary patch") {
    visitor_.skipped(path_, PatchVisitor::Skip::kBinary);
    return;
  }
  if (text.starts_with("@@ -")) start_hunk(text);
}

void PatchParser::start_hunk(std::string_view text) {
  text.remove_prefix(4);
  std::uint64_t old_start = 0;
  std::uint64_t new_start = 0;
  if (!parse_range(text, old_start, old_left_) || !text.starts_with(" +")) return;
  text.remove_prefix(2);
  if (!parse_range(text, new_start, new_left_) || !text.starts_with(" @@")) return;
  if (new_left_ > 0 && (path_.empty() || new_start == 0)) return;  // not a patch git makes
  new_line_ = new_start;
  in_hunk_ = true;
}

}  // namespace tolmark::history
