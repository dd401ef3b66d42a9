// The help exchange: where runs are cut into parts, and that a run scanned with a helper gives
// the findings, in the order, of one scan of the whole text.
#include "scan/help_exchange.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "engines/line_scanner.h"
#include "engines/rule_sets.h"
#include "tests/engines/identifier_examples.h"
#include "tests/support/helped_runs_driver.h"

namespace tolmark::scan {
namespace {

struct PartCase {
  const char* name;
  std::string text;
  std::size_t parts;
  std::vector<std::size_t> ends;
};

TEST(PartEndsTest, CutsJustAfterLineFeedsNearEqualShares) {
  const std::vector<PartCase> cases = {
      {"line feed exactly before the target", "abc\ndef\n", 2, {4, 8}},
      {"line feed at the target: the line goes to the first part", "abcd\nefg\n", 2, {5, 9}},
      {"cut after the next line feed", "ab\ncdefgh\nij\n", 2, {10, 13}},
      {"no line feed: one part", "abcdefgh", 4, {8}},
      {"only a final line feed: one part", "abcdefg\n", 4, {8}},
      {"last line without a line feed", "ab\ncd\nef", 3, {3, 6, 8}},
      {"a long line takes the next targets", "a\nbcdefghijkl\nm\nn\n", 9, {2, 14, 16, 18}},
      {"empty lines", "\n\n\n\n", 4, {1, 2, 3, 4}},
      {"carriage returns stay with their line", "ab\r\ncd\r\n", 2, {4, 8}},
      {"one part asked", "ab\ncd\n", 1, {6}},
      {"empty text", "", 4, {0}},
  };
  for (const PartCase& c : cases) {
    EXPECT_EQ(part_ends(c.text, c.parts), c.ends) << c.name;
  }
}

// Lines with findings of every kind of set (every match, first per rule, check digits), lines
// near a match, carriage returns and empty lines.
std::string text_with_findings(unsigned seed, std::size_t lines) {
  std::mt19937 rng(seed);
  const std::vector<std::string> kinds = {
      "name = 'asha.k@example.co.in'  # owner",
      "aadhaar: " + engines::examples::aadhaar(seed) + " and " +
          engines::examples::aadhaar(seed + 1),
      "phone +91 9876543210, 9876543211",
      "key = \"AKIAABCDEFGHIJKLMNOP\"\r",
      "token ghp_0123456789abcdefghijABCDEFGHIJ012345",
      "pan ABCDE1234F",
      "",
      "    return digest[:12]  # 123456789012",
      "def f(x):\r",
      "x = 0xdeadbeefcafebabe",
  };
  std::uniform_int_distribution<std::size_t> pick(0, kinds.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) text += kinds[pick(rng)] + "\n";
  return text;
}

using Seen = std::tuple<std::string, std::string, std::uint64_t, std::uint64_t, std::uint64_t,
                        std::uint64_t, std::string, std::string, int>;

Seen seen(const engines::ScanFinding& f) {
  return Seen{std::string(f.rule_set),
              std::string(f.rule),
              f.line,
              f.column,
              f.char_column,
              f.offset,
              f.sample,
              f.value,
              static_cast<int>(f.confidence)};
}

// A helper thread for the duration of a test: it helps until the test's worker is done.
class Helper {
 public:
  explicit Helper(HelpExchange& exchange)
      : exchange_(exchange), thread_([this] { exchange_.help_until_done(); }) {
    while (!exchange_.help_available()) std::this_thread::yield();  // until it waits
  }
  ~Helper() {
    exchange_.help_until_done();  // the test's worker is done
    thread_.join();
  }

 private:
  HelpExchange& exchange_;
  std::thread thread_;
};

TEST(HelpedRunsTest, FindingsAndOrderOfOneScan) {
  engines::RuleSetRegistry registry = engines::builtin_rule_sets();
  const engines::LineScanner scanner(
      {*registry.make("identifiers"), *registry.make("pii"), *registry.make("secrets")});
  // Texts ending with and without a line feed, cut into runs of whole lines of several sizes
  // (the last run may end without one), and a worker that comes back before or after the
  // helper has taken its parts.
  for (const bool last_line_feed : {true, false}) {
    std::string text = text_with_findings(20261216, 600);
    if (!last_line_feed) text += "last " + engines::examples::aadhaar(7);
    std::vector<Seen> expected;
    for (const engines::ScanFinding& f : scanner.scan_all(text)) expected.push_back(seen(f));
    ASSERT_GT(expected.size(), 500u);
    for (const std::size_t run_size : {100, 1000, 5000, 100000}) {
      for (const bool wait_for_helper : {false, true}) {
        for (const bool text_stays : {false, true}) {
          SCOPED_TRACE("run size " + std::to_string(run_size) +
                       (wait_for_helper ? ", helper done first" : "") +
                       (text_stays ? ", text kept until the next run" : "") +
                       (last_line_feed ? "" : ", no final line feed"));
          std::vector<Seen> got;
          const engines::LineScanner::Visitor collect = [&](engines::ScanFinding&& f) {
            got.push_back(seen(f));
          };
          HelpExchange exchange(scanner, 2);
          Helper helper(exchange);
          const testing::HelpedRunsDrive drive{run_size, wait_for_helper, text_stays, 'x'};
          for (const testing::RunLineFeeds& run :
               testing::scan_helped_run_by_run(exchange, text, drive, collect)) {
            EXPECT_EQ(run.reported, run.counted);
          }
          EXPECT_EQ(got, expected);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tolmark::scan
