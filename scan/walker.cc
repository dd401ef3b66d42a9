// The walk is an explicit stack of directory listings (no recursion, so a deep tree cannot
// exhaust the call stack). Each listing is read whole, typed without following links (following
// them for --follow) and sorted before the first of its entries is handed out.
#include "scan/walker.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tolmark::scan {
namespace {

std::string reason(int error) { return std::generic_category().message(error); }

std::string join_path(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

}  // namespace

Walker::Walker(const ScanOptions& options) : options_(options) {}

bool Walker::excluded(const std::string& path, const std::string& name) const {
  for (const std::string& glob : options_.excludes) {
    const bool whole_path = glob.find('/') != std::string::npos;
    if (platform::glob_matches(glob, whole_path ? path : name)) return true;
  }
  return false;
}

bool Walker::on_stack(const platform::FileIdentity& identity) const {
  return std::any_of(stack_.begin(), stack_.end(),
                     [&](const Frame& frame) { return frame.identity == identity; });
}

std::optional<WalkItem> Walker::file_item(const std::string& path, std::uint64_t size) {
  if (options_.max_filesize && size > *options_.max_filesize) {
    ++counts_.too_large;
    return WalkItem{WalkItem::Kind::kNote, path,
                    "skipped: " + std::to_string(size) + " bytes, larger than --max-filesize", true,
                    size};
  }
  return WalkItem{WalkItem::Kind::kFile, path, "", true, size};
}

std::optional<WalkItem> Walker::enter_directory(const std::string& path,
                                                const platform::FileIdentity& identity) {
  std::vector<platform::DirectoryEntry> names;
  const int read_error = platform::list_directory(path, names);
  if (read_error != 0 && names.empty()) {
    return WalkItem{WalkItem::Kind::kError, path, reason(read_error), false, 0};
  }
  stack_.push_back(Frame{path, identity, {}, 0});
  std::vector<Entry> entries;
  for (platform::DirectoryEntry& name : names) {
    Entry entry;
    entry.name = std::move(name.name);
    const std::string full = join_path(path, entry.name);
    platform::FileStatus status;
    if (!name.valid_name) {
      entry.invalid_name = true;
    } else {
      entry.error = platform::status(full, false, status);
      if (entry.error == 0 && status.kind == platform::EntryKind::kLink) {
        if (!options_.follow) {
          entry.is_symlink = true;
        } else {
          entry.error = platform::status(full, true, status);
          entry.is_loop = entry.error == 0 && status.kind == platform::EntryKind::kDirectory &&
                          on_stack(status.identity);
        }
      }
    }
    if (entry.error == 0 && !entry.invalid_name && !entry.is_symlink && !entry.is_loop) {
      entry.is_directory = status.kind == platform::EntryKind::kDirectory;
      entry.is_regular = status.kind == platform::EntryKind::kFile;
      entry.size = status.size;
    }
    entry.key = entry.is_directory ? entry.name + "/" : entry.name;
    entries.push_back(std::move(entry));
  }
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.key < b.key; });
  stack_.back().entries = std::move(entries);
  if (read_error != 0) {
    return WalkItem{WalkItem::Kind::kError, path, reason(read_error), false, 0};
  }
  return std::nullopt;
}

std::optional<WalkItem> Walker::visit(const std::string& parent, const Entry& entry) {
  const std::string path = join_path(parent, entry.name);
  if (excluded(path, entry.name)) {
    ++counts_.excluded;
    return std::nullopt;
  }
  if (entry.invalid_name) {
    return WalkItem{WalkItem::Kind::kError, path, "skipped: the name is not valid UTF-16", false,
                    0};
  }
  if (entry.error != 0)
    return WalkItem{WalkItem::Kind::kError, path, reason(entry.error), false, 0};
  if (entry.is_symlink) {
    ++counts_.symlinks;
    return std::nullopt;
  }
  if (entry.is_loop) {
    ++counts_.loops;
    return WalkItem{WalkItem::Kind::kNote, path,
                    "not followed: the link leads back to a directory being walked", false, 0};
  }
  if (entry.is_directory) {
    if (entry.name == ".git") {
      ++counts_.git_directories;
      return std::nullopt;
    }
    platform::FileStatus status;
    if (const int error = platform::status(path, true, status); error != 0) {
      return WalkItem{WalkItem::Kind::kError, path, reason(error), false, 0};
    }
    return enter_directory(path, status.identity);
  }
  if (entry.is_regular) return file_item(path, entry.size);
  ++counts_.special_files;
  return std::nullopt;
}

std::optional<WalkItem> Walker::start_path(const std::string& path) {
  if (path == "-") return WalkItem{WalkItem::Kind::kStdin, "-", "", false, 0};
  platform::FileStatus status;
  if (const int error = platform::status(path, true, status); error != 0) {
    return WalkItem{WalkItem::Kind::kError, path, reason(error), false, 0};
  }
  if (status.kind == platform::EntryKind::kDirectory) return enter_directory(path, status.identity);
  if (status.kind == platform::EntryKind::kFile) return file_item(path, status.size);
  return WalkItem{WalkItem::Kind::kFile, path, "", false, 0};
}

std::optional<WalkItem> Walker::next() {
  while (true) {
    if (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.next == frame.entries.size()) {
        stack_.pop_back();
        continue;
      }
      // Copied: visiting may push a frame and move the stack's storage.
      const Entry entry = frame.entries[frame.next++];
      const std::string parent = frame.path;
      if (auto item = visit(parent, entry)) return item;
      continue;
    }
    if (options_.paths.empty() && options_.databases.empty() && next_path_ == 0) {
      ++next_path_;
      return WalkItem{WalkItem::Kind::kStdin, "-", "", false, 0};
    }
    if (next_path_ >= options_.paths.size()) return std::nullopt;
    if (auto item = start_path(options_.paths[next_path_++])) return item;
  }
}

}  // namespace tolmark::scan
