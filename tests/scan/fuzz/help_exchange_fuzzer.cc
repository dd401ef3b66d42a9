// libFuzzer harness for the help exchange (scan/help_exchange.h): a text cut into runs of
// whole lines, as the reader cuts a file, is scanned run by run with a helper thread taking
// parts of each run; the findings handed to the visitor must be exactly those of one scan of
// the whole text, in the same order, with the same lines, columns, offsets, samples and values,
// and each run's line feeds counted right.
//
// Input layout: byte 0 picks the run size (1 to 256 bytes; a run ends at the first line feed
// at or after it, the last run at the text's end), byte 1 bit 0 whether the worker waits for
// the helper to take every part it left before it comes back, bit 1 whether each run's text
// stays until the next run is scanned (the reader keeps runs); the rest is the text. Each run
// is overwritten as soon as it may be: once it is scanned, or once the run after it is. A
// difference aborts, which libFuzzer reports as a crash with the input saved. Built only with
// TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "engines/line_scanner.h"
#include "engines/rule_sets.h"
#include "scan/help_exchange.h"
#include "tests/support/helped_runs_driver.h"

namespace {

using Seen = std::tuple<std::size_t, std::size_t, std::uint64_t, std::uint64_t, std::uint64_t,
                        std::uint64_t, std::string, std::string, int>;

Seen seen(const tolmark::engines::ScanFinding& f) {
  return Seen{f.rule_set_index, f.rule_index,  f.line,
              f.column,         f.char_column, f.offset,
              f.sample,         f.value,       static_cast<int>(f.confidence)};
}

const tolmark::engines::LineScanner& scanner() {
  static const tolmark::engines::LineScanner the_scanner = [] {
    tolmark::engines::RuleSetRegistry registry = tolmark::engines::builtin_rule_sets();
    return tolmark::engines::LineScanner(
        {*registry.make("identifiers"), *registry.make("pii"), *registry.make("secrets")});
  }();
  return the_scanner;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t run_size = 1 + data[0];
  const bool wait_for_helper = (data[1] & 1) != 0;
  const bool text_stays = (data[1] & 2) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

  std::vector<Seen> expected;
  for (const tolmark::engines::ScanFinding& f : scanner().scan_all(text)) {
    expected.push_back(seen(f));
  }

  std::vector<Seen> got;
  const tolmark::engines::LineScanner::Visitor collect = [&](tolmark::engines::ScanFinding&& f) {
    got.push_back(seen(f));
  };
  bool line_feeds_right = true;
  tolmark::scan::HelpExchange exchange(scanner(), 2);
  std::thread helper([&] { exchange.help_until_done(); });
  while (!exchange.help_available()) std::this_thread::yield();
  const tolmark::testing::HelpedRunsDrive drive{run_size, wait_for_helper, text_stays, '\n'};
  for (const tolmark::testing::RunLineFeeds& run :
       tolmark::testing::scan_helped_run_by_run(exchange, text, drive, collect)) {
    line_feeds_right &= run.reported == run.counted;
  }
  exchange.help_until_done();  // this worker is done: the helper returns
  helper.join();

  if (!line_feeds_right) {
    std::fprintf(stderr, "a run's line feeds were miscounted\n");
    std::abort();
  }
  if (got != expected) {
    std::fprintf(stderr, "helped scan differs: %zu findings, one scan %zu\n", got.size(),
                 expected.size());
    std::abort();
  }
  return 0;
}
