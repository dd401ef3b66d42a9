#include "archives/archive_walk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "archives/archive_kind.h"
#include "archives/libarchive_functions.h"

namespace tolmark::archives {
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

struct ArchiveDeleter {
  void operator()(archive* handle) const { archive_read_free(handle); }
};
using ArchiveHandle = std::unique_ptr<archive, ArchiveDeleter>;

// One outer archive: what its levels expanded so far, and why the walk stopped (a limit
// crossed, a damaged level); once stopped, every level ends.
struct Walk {
  Walk(const Limits& walk_limits, Visitor& walk_visitor)
      : limits(walk_limits), visitor(walk_visitor) {}
  const Limits& limits;
  Visitor& visitor;
  std::uint64_t compressed = 0;  // bytes read from the outer source
  std::uint64_t expanded = 0;    // bytes read from members, every level
  std::uint64_t members = 0;
  std::string stop_path;
  std::string stop_reason;
  std::vector<char> scratch = std::vector<char>(kBlockBytes);  // for the rest of skipped members

  bool stopped() const { return !stop_reason.empty(); }
  void stop(const std::string& path, std::string reason) {
    if (stopped()) return;
    stop_path = path;
    stop_reason = std::move(reason);
  }

  // Counts `bytes` expanded from the member `path`; false once a limit is crossed.
  bool expand(std::size_t bytes, const std::string& path) {
    expanded += bytes;
    if (expanded > limits.max_bytes) {
      stop(path, "stopped: expands to more than " + std::to_string(limits.max_bytes) +
                     " bytes (a decompression bomb?)");
      return false;
    }
    if (expanded > limits.ratio_floor &&
        expanded / std::max<std::uint64_t>(compressed, 1) > limits.max_ratio) {
      stop(path, "stopped: expands more than " + std::to_string(limits.max_ratio) +
                     " times (a decompression bomb?)");
      return false;
    }
    return true;
  }
};

// Reads the data of the current member of `handle`: 0 at its end, and 0 as well once the walk
// stops (a limit, or damage, recorded in the walk).
long long read_member(Walk& walk, archive* handle, const std::string& path, char* into,
                      std::size_t size) {
  if (walk.stopped()) return 0;
  const la_ssize_t count = archive_read_data(handle, into, size);
  if (count < 0) {
    const char* reason = archive_error_string(handle);
    walk.stop(path,
              std::string("damaged archive: ") + (reason != nullptr ? reason : "read failed"));
    return 0;
  }
  if (count > 0 && !walk.expand(static_cast<std::size_t>(count), path)) return 0;
  return count;
}

// Reads what the caller left of a member (a binary file is left after its first bytes):
// libarchive would skip it by decompressing it uncounted, which a bomb must not get.
void drain_member(Walk& walk, archive* handle, const std::string& path) {
  while (read_member(walk, handle, path, walk.scratch.data(), walk.scratch.size()) > 0) {
  }
}

// The bytes one level reads: the outer source, or a member of the level above (whose first
// bytes, read to recognise it, are served first).
struct LevelInput {
  explicit LevelInput(Walk& level_walk) : walk(level_walk) {}
  Walk& walk;
  const Source* outer = nullptr;
  archive* parent = nullptr;
  std::string member_path;
  std::string head;
  std::size_t head_used = 0;
  std::vector<char> buffer = std::vector<char>(kBlockBytes);
};

la_ssize_t read_level(archive* handle, void* data, const void** block) {
  LevelInput& input = *static_cast<LevelInput*>(data);
  if (input.head_used < input.head.size()) {
    *block = input.head.data() + input.head_used;
    const std::size_t count = input.head.size() - input.head_used;
    input.head_used = input.head.size();
    return static_cast<la_ssize_t>(count);
  }
  *block = input.buffer.data();
  if (input.outer != nullptr) {
    const long long count = input.outer->read(input.buffer.data(), input.buffer.size());
    if (count < 0) {
      archive_set_error(handle, errno, "read failed: %s", std::strerror(errno));
      return -1;
    }
    input.walk.compressed += static_cast<std::uint64_t>(count);
    return static_cast<la_ssize_t>(count);
  }
  return static_cast<la_ssize_t>(read_member(input.walk, input.parent, input.member_path,
                                             input.buffer.data(), input.buffer.size()));
}

la_int64_t seek_level(archive*, void* data, la_int64_t offset, int whence) {
  const LevelInput& input = *static_cast<LevelInput*>(data);
  const long long position = input.outer->seek(offset, whence);
  return position < 0 ? ARCHIVE_FATAL : position;
}

// The name of a compressed stream's only member: the archive's own name without the
// compression suffix ("notes.txt.gz" holds "notes.txt"), else "data".
std::string stream_member_name(std::string_view path) {
  const std::size_t cut = path.find_last_of("!/\\");
  std::string_view name = cut == std::string_view::npos ? path : path.substr(cut + 1);
  for (const std::string_view suffix : {".gz", ".bz2", ".xz", ".zst", ".zstd", ".tgz"}) {
    if (name.size() > suffix.size() && name.ends_with(suffix)) {
      name.remove_suffix(suffix.size());
      return std::string(name) + (suffix == ".tgz" ? ".tar" : "");
    }
  }
  return "data";
}

std::string member_name(archive* handle, archive_entry* entry, std::string_view path) {
  if (archive_format(handle) == ARCHIVE_FORMAT_RAW) return stream_member_name(path);
  const char* name = archive_entry_pathname_utf8(entry);
  if (name == nullptr) name = archive_entry_pathname(entry);
  return name != nullptr && *name != '\0' ? name : "(unnamed)";
}

void walk_level(Walk& walk, LevelInput& input, const std::string& path, std::size_t depth) {
  ArchiveHandle owner(archive_read_new());
  archive* handle = owner.get();
  if (handle == nullptr) {
    walk.stop(path, "out of memory");
    return;
  }
  // Filters by library only: none of them runs an outside program.
  archive_read_support_filter_gzip(handle);
  archive_read_support_filter_bzip2(handle);
  archive_read_support_filter_xz(handle);
  archive_read_support_filter_zstd(handle);
  archive_read_support_format_tar(handle);
  archive_read_support_format_zip(handle);
  archive_read_support_format_7zip(handle);
  archive_read_support_format_raw(handle);  // a bare compressed stream: one member
  archive_read_set_callback_data(handle, &input);
  archive_read_set_read_callback(handle, read_level);
  if (input.outer != nullptr && input.outer->seek) {
    archive_read_set_seek_callback(handle, seek_level);
  }
  if (archive_read_open1(handle) != ARCHIVE_OK) {
    const char* reason = archive_error_string(handle);
    walk.stop(path,
              std::string("damaged archive: ") + (reason != nullptr ? reason : "unknown format"));
    return;
  }
  while (!walk.stopped()) {
    archive_entry* entry = nullptr;
    const int status = archive_read_next_header(handle, &entry);
    if (status == ARCHIVE_EOF) break;
    if (status < ARCHIVE_WARN) {
      const char* reason = archive_error_string(handle);
      walk.stop(path, std::string("damaged archive: ") +
                          (reason != nullptr ? reason : "unreadable member header"));
      break;
    }
    if (archive_entry_filetype(entry) != AE_IFREG) continue;  // directories, links, devices
    const std::string member_path = path + "!" + member_name(handle, entry, path);
    if (++walk.members > walk.limits.max_members) {
      walk.stop(path, "stopped: more than " + std::to_string(walk.limits.max_members) +
                          " members (a decompression bomb?)");
      break;
    }
    if (archive_entry_is_encrypted(entry)) {
      walk.visitor.problem(member_path, "encrypted, not read");
      continue;
    }
    std::string head(kSniffBytes, '\0');
    std::size_t have = 0;
    while (have < head.size()) {
      const long long count =
          read_member(walk, handle, member_path, head.data() + have, head.size() - have);
      if (count <= 0) break;
      have += static_cast<std::size_t>(count);
    }
    head.resize(have);
    if (walk.stopped()) break;
    if (looks_like_archive(head)) {
      if (depth >= walk.limits.max_depth) {
        walk.stop(member_path, "stopped: archives nested more than " +
                                   std::to_string(walk.limits.max_depth) + " deep");
        break;
      }
      LevelInput child(walk);
      child.parent = handle;
      child.member_path = member_path;
      child.head = std::move(head);
      walk_level(walk, child, member_path, depth + 1);
      drain_member(walk, handle, member_path);
      continue;
    }
    std::size_t head_used = 0;
    const Reader read = [&](char* into, std::size_t size) -> long long {
      if (head_used < head.size()) {
        const std::size_t count = std::min(size, head.size() - head_used);
        std::memcpy(into, head.data() + head_used, count);
        head_used += count;
        return static_cast<long long>(count);
      }
      return read_member(walk, handle, member_path, into, size);
    };
    walk.visitor.member(member_path, read);
    drain_member(walk, handle, member_path);
  }
}

}  // namespace

void walk_archive(const Source& source, const std::string& path, const Limits& limits,
                  Visitor& visitor) {
  if (const std::string missing = load_libarchive(); !missing.empty()) {
    visitor.problem(path, "not read: cannot load libarchive: " + missing);
    return;
  }
  Walk walk(limits, visitor);
  LevelInput input(walk);
  input.outer = &source;
  walk_level(walk, input, path, 1);
  if (walk.stopped()) visitor.problem(walk.stop_path, walk.stop_reason);
}

}  // namespace tolmark::archives
