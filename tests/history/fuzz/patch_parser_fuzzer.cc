// libFuzzer harness of the reader of git's patches: any bytes as git's output, cut into lines
// (and, from the first byte's choice, overlong lines into pieces) as the history scan cuts
// them. Invariants: no crash, no sanitizer report; every added line has a number of at least
// 1 and comes with a path, as a finding needs both.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "history/patch_parser.h"

namespace {

class Checking final : public tolmark::history::PatchVisitor {
 public:
  void commit(const tolmark::history::Commit&) override {}
  void added(const std::string& path, std::string_view, std::uint64_t line,
             std::uint64_t) override {
    if (path.empty() || line == 0) std::abort();
  }
  void skipped(const std::string&, Skip) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;  // the longest line kept whole
  std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
  Checking checking;
  tolmark::history::PatchParser parser(checking);
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    for (std::size_t before = 0; before == 0 || before < line.size(); before += piece) {
      parser.line(line.substr(before, piece), before);
    }
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  (void)tolmark::history::unquote_path(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
