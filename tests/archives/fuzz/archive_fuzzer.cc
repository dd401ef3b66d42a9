// libFuzzer harness of the archive walk: any bytes as an outer archive (seekable, as a file
// is), every member read to its end. Invariants: no crash, no sanitizer report, and the
// limits hold: the bytes handed out never exceed the expanded-bytes limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "archives/archive_kind.h"
#include "archives/archive_walk.h"

namespace {

class Reading final : public tolmark::archives::Visitor {
 public:
  void member(const std::string&, const tolmark::archives::Reader& read) override {
    char buffer[4096];
    long long count = 0;
    while ((count = read(buffer, sizeof buffer)) > 0) bytes += static_cast<std::uint64_t>(count);
    if (count < 0) std::abort();  // a member's reader ends, it never fails
  }
  void problem(const std::string&, const std::string&) override {}
  std::uint64_t bytes = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)tolmark::archives::looks_like_archive(
      std::string_view(reinterpret_cast<const char*>(data), size));
  long long position = 0;
  tolmark::archives::Source source;
  source.read = [&](char* into, std::size_t room) -> long long {
    const std::size_t left = size - static_cast<std::size_t>(position);
    const std::size_t count = room < left ? room : left;
    if (count > 0) std::memcpy(into, data + position, count);
    position += static_cast<long long>(count);
    return static_cast<long long>(count);
  };
  source.seek = [&](long long offset, int whence) -> long long {
    const long long base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? position
                                                : static_cast<long long>(size);
    const long long target = base + offset;
    if (target < 0 || target > static_cast<long long>(size)) return -1;
    position = target;
    return position;
  };
  tolmark::archives::Limits limits;
  limits.max_bytes = 1 << 20;
  limits.ratio_floor = 1 << 16;
  limits.max_members = 1000;
  Reading reading;
  tolmark::archives::walk_archive(source, "fuzz", limits, reading);
  if (reading.bytes > limits.max_bytes) std::abort();
  return 0;
}
