// The walk is an explicit stack of directory listings (no recursion, so a deep tree cannot
// exhaust the call stack). Each listing is read whole through the directory's open handle,
// typed without following links (following them for --follow) and sorted before the first of
// its entries is handed out. A frame holds its directory open until its last entry is visited,
// and each file item shares it until a worker has opened the file.
#include "scan/walker.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

namespace tolmark::scan {
namespace {

std::string reason(int error) { return std::generic_category().message(error); }

WalkItem make_item(WalkItem::Kind kind, std::string path, std::string message, bool regular,
                   std::uint64_t size) {
  WalkItem item;
  item.kind = kind;
  item.path = std::move(path);
  item.message = std::move(message);
  item.regular = regular;
  item.size = size;
  return item;
}

// Made in one allocation: a path per file is the walk's main cost in memory calls.
std::string join_path(const std::string& directory, const std::string& name) {
  std::string path;
  path.reserve(directory.size() + 1 + name.size());
  path.append(directory);
  if (directory.empty() || directory.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace

Walker::Walker(const ScanOptions& options, bool need_sizes)
    : options_(options),
      detail_(need_sizes || options.max_filesize ? platform::ListingDetail::kStatus
                                                 : platform::ListingDetail::kTyped) {}

bool Walker::excluded(const std::string& path, const std::string& name) const {
  for (const std::string& glob : options_.excludes) {
    const bool whole_path = glob.find('/') != std::string::npos;
    if (platform::glob_matches(glob, whole_path ? path : name)) return true;
  }
  return false;
}

// Whether `a` comes before `b` in the walk: by name, a directory's name followed by "/" (no
// name holds a "/", so the "/" decides wherever the other name goes on).
bool Walker::sorts_before(const Entry& a, const Entry& b) {
  const std::size_t common = std::min(a.name.size(), b.name.size());
  if (const int order = a.name.compare(0, common, b.name, 0, common); order != 0) return order < 0;
  // One name begins the other: what follows it is the next byte of the other name, a "/" or
  // nothing.
  const auto next = [common](const Entry& entry) -> int {
    if (common < entry.name.size()) return static_cast<unsigned char>(entry.name[common]);
    return entry.is_directory ? '/' : -1;
  };
  return next(a) < next(b);
}

bool Walker::on_stack(const platform::FileIdentity& identity) const {
  return std::any_of(stack_.begin(), stack_.end(),
                     [&](const Frame& frame) { return frame.identity == identity; });
}

std::optional<WalkItem> Walker::file_item(std::string path, std::uint64_t size) {
  if (options_.max_filesize && size > *options_.max_filesize) {
    ++counts_.too_large;
    return make_item(WalkItem::Kind::kNote, path,
                     "skipped: " + std::to_string(size) + " bytes, larger than --max-filesize",
                     true, size);
  }
  return make_item(WalkItem::Kind::kFile, std::move(path), "", true, size);
}

std::optional<WalkItem> Walker::enter_directory(
    std::shared_ptr<platform::DirectoryHandle> directory, const platform::FileIdentity& identity) {
  const std::string path = directory->path;
  std::vector<platform::DirectoryEntry> listed;
  const int read_error = platform::list_directory(*directory, listed, detail_);
  if (read_error != 0 && listed.empty()) {
    return make_item(WalkItem::Kind::kError, path, reason(read_error), false, 0);
  }
  if (options_.follow) entered_.emplace(identity.device, identity.file);
  stack_.push_back(Frame{path, identity, directory, {}, 0});
  std::vector<Entry> entries;
  for (platform::DirectoryEntry& item : listed) {
    Entry entry;
    entry.name = std::move(item.name);
    platform::FileStatus status = item.status;
    if (!item.valid_name) {
      entry.invalid_name = true;
    } else {
      entry.error = item.error;
      if (entry.error == 0 && status.kind == platform::EntryKind::kLink) {
        if (!options_.follow) {
          entry.is_symlink = true;
        } else {
          entry.error = platform::status_followed(*directory, entry.name, status);
          entry.is_loop = entry.error == 0 && status.kind == platform::EntryKind::kDirectory &&
                          on_stack(status.identity);
        }
      }
    }
    if (entry.error == 0 && !entry.invalid_name && !entry.is_symlink && !entry.is_loop) {
      entry.is_directory = status.kind == platform::EntryKind::kDirectory;
      entry.is_regular = status.kind == platform::EntryKind::kFile;
      entry.size = status.size;
      entry.sized = item.sized;
      entry.identity = status.identity;
    }
    entries.push_back(std::move(entry));
  }
  // Sorted through their indices: an index moves for nothing, an entry does not.
  std::vector<std::uint32_t> order(entries.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::uint32_t a, std::uint32_t b) { return sorts_before(entries[a], entries[b]); });
  std::vector<Entry>& sorted = stack_.back().entries;
  sorted.reserve(entries.size());
  for (const std::uint32_t i : order) sorted.push_back(std::move(entries[i]));
  if (read_error != 0) {
    return make_item(WalkItem::Kind::kError, path, reason(read_error), false, 0);
  }
  return std::nullopt;
}

std::optional<WalkItem> Walker::visit(const Frame& parent, const Entry& entry) {
  std::string path = join_path(parent.path, entry.name);
  if (excluded(path, entry.name)) {
    ++counts_.excluded;
    return std::nullopt;
  }
  if (entry.invalid_name) {
    return make_item(WalkItem::Kind::kError, path, "skipped: the name is not valid UTF-16", false,
                     0);
  }
  if (entry.error != 0)
    return make_item(WalkItem::Kind::kError, path, reason(entry.error), false, 0);
  if (entry.is_symlink) {
    ++counts_.symlinks;
    return std::nullopt;
  }
  if (entry.is_loop) {
    ++counts_.loops;
    return make_item(WalkItem::Kind::kNote, path,
                     "not followed: the link leads back to a directory being walked", false, 0);
  }
  if (entry.is_directory) {
    if (entry.name == ".git") {
      ++counts_.git_directories;
      return std::nullopt;
    }
    if (options_.follow && entered_.count({entry.identity.device, entry.identity.file}) != 0) {
      ++counts_.repeated_directories;
      return std::nullopt;
    }
    auto directory = std::make_shared<platform::DirectoryHandle>();
    directory->path = path;
    const int error = platform::open_subdirectory(*parent.directory, entry.name, options_.follow,
                                                  entry.identity, *directory);
    if (error == platform::kReplacedSinceListed) {
      return make_item(WalkItem::Kind::kError, path,
                       "replaced after it was listed (by a link or another directory); not entered",
                       false, 0);
    }
    if (error != 0) return make_item(WalkItem::Kind::kError, path, reason(error), false, 0);
    return enter_directory(std::move(directory), entry.identity);
  }
  if (entry.is_regular) {
    std::optional<WalkItem> item = file_item(std::move(path), entry.size);
    if (item->kind == WalkItem::Kind::kFile) {
      item->parent = parent.directory;
      item->sized = entry.sized;
      item->name = entry.name;
      item->identity = entry.identity;
    }
    return item;
  }
  ++counts_.special_files;
  return std::nullopt;
}

std::optional<WalkItem> Walker::start_path(const std::string& path) {
  if (path == "-") return make_item(WalkItem::Kind::kStdin, "-", "", false, 0);
  platform::FileStatus status;
  if (const int error = platform::status(path, true, status); error != 0) {
    return make_item(WalkItem::Kind::kError, path, reason(error), false, 0);
  }
  if (status.kind == platform::EntryKind::kDirectory) {
    auto directory = std::make_shared<platform::DirectoryHandle>();
    platform::FileIdentity identity;
    if (const int error = platform::open_directory(path, *directory, identity); error != 0) {
      return make_item(WalkItem::Kind::kError, path, reason(error), false, 0);
    }
    return enter_directory(std::move(directory), identity);
  }
  if (status.kind == platform::EntryKind::kFile) return file_item(path, status.size);
  return make_item(WalkItem::Kind::kFile, path, "", false, 0);
}

std::optional<WalkItem> Walker::next() {
  while (true) {
    if (!stack_.empty()) {
      Frame& frame = stack_.back();
      if (frame.next == frame.entries.size()) {
        stack_.pop_back();
        continue;
      }
      // Visiting may push a frame, which leaves this one in place (a deque).
      if (auto item = visit(frame, frame.entries[frame.next++])) return item;
      continue;
    }
    if (options_.paths.empty() && options_.databases.empty() && next_path_ == 0) {
      ++next_path_;
      return make_item(WalkItem::Kind::kStdin, "-", "", false, 0);
    }
    if (next_path_ >= options_.paths.size()) return std::nullopt;
    if (auto item = start_path(options_.paths[next_path_++])) return item;
  }
}

}  // namespace tolmark::scan
