// The walk is an explicit stack of directory listings (no recursion, so a deep tree cannot
// exhaust the call stack). Each listing is read whole, typed with lstat (stat for a followed
// link) and sorted before the first of its entries is handed out.
#include "scan/walker.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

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
    if (::fnmatch(glob.c_str(), whole_path ? path.c_str() : name.c_str(), 0) == 0) return true;
  }
  return false;
}

bool Walker::on_stack(dev_t device, ino_t inode) const {
  return std::any_of(stack_.begin(), stack_.end(), [&](const Frame& frame) {
    return frame.device == device && frame.inode == inode;
  });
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

std::optional<WalkItem> Walker::enter_directory(const std::string& path, dev_t device,
                                                ino_t inode) {
  DIR* directory = ::opendir(path.c_str());
  if (directory == nullptr) {
    return WalkItem{WalkItem::Kind::kError, path, reason(errno), false, 0};
  }
  stack_.push_back(Frame{path, device, inode, {}, 0});
  std::vector<Entry> entries;
  errno = 0;
  while (const dirent* item = ::readdir(directory)) {
    const std::string name = item->d_name;
    if (name == "." || name == "..") continue;
    Entry entry;
    entry.name = name;
    const std::string full = join_path(path, name);
    struct stat status {};
    if (::lstat(full.c_str(), &status) != 0) {
      entry.error = errno;
    } else if (S_ISLNK(status.st_mode)) {
      if (!options_.follow) {
        entry.is_symlink = true;
      } else if (::stat(full.c_str(), &status) != 0) {
        entry.error = errno;
      } else if (S_ISDIR(status.st_mode) && on_stack(status.st_dev, status.st_ino)) {
        entry.is_loop = true;
      }
    }
    if (entry.error == 0 && !entry.is_symlink && !entry.is_loop) {
      entry.is_directory = S_ISDIR(status.st_mode);
      entry.is_regular = S_ISREG(status.st_mode);
      entry.size = static_cast<std::uint64_t>(status.st_size);
    }
    entry.key = entry.is_directory ? name + "/" : name;
    entries.push_back(std::move(entry));
    errno = 0;
  }
  const int read_error = errno;
  ::closedir(directory);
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
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
      return WalkItem{WalkItem::Kind::kError, path, reason(errno), false, 0};
    }
    return enter_directory(path, status.st_dev, status.st_ino);
  }
  if (entry.is_regular) return file_item(path, entry.size);
  ++counts_.special_files;
  return std::nullopt;
}

std::optional<WalkItem> Walker::start_path(const std::string& path) {
  if (path == "-") return WalkItem{WalkItem::Kind::kStdin, "-", "", false, 0};
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) {
    return WalkItem{WalkItem::Kind::kError, path, reason(errno), false, 0};
  }
  if (S_ISDIR(status.st_mode)) return enter_directory(path, status.st_dev, status.st_ino);
  if (S_ISREG(status.st_mode)) return file_item(path, static_cast<std::uint64_t>(status.st_size));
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
    if (options_.paths.empty() && next_path_ == 0) {
      ++next_path_;
      return WalkItem{WalkItem::Kind::kStdin, "-", "", false, 0};
    }
    if (next_path_ >= options_.paths.size()) return std::nullopt;
    if (auto item = start_path(options_.paths[next_path_++])) return item;
  }
}

}  // namespace tolmark::scan
