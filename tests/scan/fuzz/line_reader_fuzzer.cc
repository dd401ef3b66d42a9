// libFuzzer harness for the line reader (the line splitter of tolmark-scan).
//
// Input layout: byte 0 picks the read size (1 to 64 bytes per read), byte 1 the longest line
// kept whole (16 to 79 bytes), byte 2 bit 0 whether binary files are recognised, bit 1 whether
// runs are kept in place (and the visitor tells each run's line feeds, as the scan does); the
// rest is the input. Whatever the bytes, the runs handed out must:
//   - cover the input in order, with only a line feed (or carriage return and line feed)
//     between one run and the next, and nothing left over;
//   - be whole lines ending in a line feed, except the input's last run, or pieces that hold
//     no line feed and are never longer than the limit;
//   - give, when no line was cut into pieces, exactly the lines and line numbers that
//     for_each_line gives for the whole input;
//   - end as binary exactly when binary files are recognised and a NUL is in the first 8 KiB;
//   - when kept, still hold their text when the next run comes.
// A broken invariant aborts, which libFuzzer reports as a crash with the input saved.
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engines/secret_scanner.h"
#include "scan/line_reader.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t read_size = 1 + data[0] % 64;
  const std::size_t max_line = 16 + data[1] % 64;
  const bool sniff = (data[2] & 1) != 0;
  const bool keep = (data[2] & 2) != 0;
  const std::string_view input(reinterpret_cast<const char*>(data + 3), size - 3);

  std::size_t fed = 0;
  tolmark::scan::LineReader reader(read_size, max_line);
  reader.set_runs_kept(keep);
  std::string_view kept;  // the last run of whole lines, while runs are kept
  std::uint64_t kept_offset = 0;
  std::uint64_t next_offset = 0;
  bool cut = false;
  bool last_was_final = false;
  std::vector<std::pair<std::uint64_t, std::string>> lines;  // (line number, line)
  const auto result = reader.read(
      [&](char* into, std::size_t room) -> ssize_t {
        const std::size_t n = std::min(room, input.size() - fed);
        std::memcpy(into, input.data() + fed, n);
        fed += n;
        return static_cast<ssize_t>(n);
      },
      sniff,
      [&](const tolmark::scan::LineRun& run) {
        check(input.substr(kept_offset, kept.size()) == kept, "a kept run changed");
        check(!last_was_final, "a run after the input's last run");
        check(run.start.offset >= next_offset, "runs out of order");
        const std::string_view gap = input.substr(next_offset, run.start.offset - next_offset);
        check(gap.empty() || gap == "\n" || gap == "\r\n", "bytes lost between runs");
        check(input.substr(run.start.offset, run.text.size()) == run.text,
              "run text differs from the input");
        next_offset = run.start.offset + run.text.size();
        if (run.piece) {
          cut = true;
          check(run.text.find('\n') == std::string_view::npos, "line feed inside a piece");
          check(run.text.size() <= max_line, "piece longer than the limit");
        } else if (run.text.empty() || run.text.back() != '\n') {
          check(next_offset == input.size(), "unfinished line before the end of the input");
          last_was_final = true;
        }
        if (keep && !run.piece) {
          kept = run.text;
          kept_offset = run.start.offset;
          reader.tell_line_feeds(
              static_cast<std::uint64_t>(std::count(run.text.begin(), run.text.end(), '\n')));
        }
        if (!run.piece) {
          std::uint64_t number = run.start.line;
          tolmark::engines::for_each_line(
              run.text, [&](std::string_view line) { lines.emplace_back(number++, line); });
        }
      });
  const bool binary = sniff && std::memchr(input.data(), '\0',
                                           std::min(input.size(), std::size_t{8192})) != nullptr;
  check((result.status == tolmark::scan::ReadResult::Status::kBinary) == binary,
        "binary decision differs from a NUL among the first 8 KiB");
  if (binary) return 0;
  check(result.status == tolmark::scan::ReadResult::Status::kDone, "read failed");
  check(result.bytes == input.size(), "byte count differs from the input");
  const std::string_view tail = input.substr(next_offset);
  check(tail.empty() || tail == "\n" || tail == "\r\n", "input left over at the end");
  if (!cut) {
    std::vector<std::pair<std::uint64_t, std::string>> whole;
    std::uint64_t number = 1;
    tolmark::engines::for_each_line(
        input, [&](std::string_view line) { whole.emplace_back(number++, line); });
    check(lines == whole, "lines differ from those of the whole input");
  }
  return 0;
}
