// Black-box tests of large files scanned with several threads, where the threads whose walk is
// over help with the runs of the files still being scanned (scan/help_exchange.h): every row
// runs with -j 2 (some also with -j 3) and must print, byte for byte, what it prints with -j 1
// (whole standard output, standard error, status, and the baseline it writes). A small read size
// makes each file many runs, and each run is cut into parts, so findings, inline allows and
// check-digit findings fall on every side of the cuts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "tests/engines/identifier_examples.h"
#include "tests/support/cli_fixture.h"
#include "tests/support/run_program.h"

namespace tolmark::testing {
namespace {

namespace fs = std::filesystem;

const std::string kProgram = TOLMARK_SCAN_BINARY;
const std::string kKey = "7d2e1f0a3b4c5d6e4f1c8a0e2b7d93c65a1e0f4b8c2d7e9a3b6c1d0e5f4a9b8c";

// Source-like lines with findings of every kind: personal data, secrets, valid Aadhaar numbers
// and random twelve-digit numbers (which put the Aadhaar rule at chance rate), inline allows of
// a line and of the next line, carriage returns, and now and then a line far longer than the
// others. `seed` varies the mix; `last_line_feed` false leaves the last line without one.
std::string source_text(unsigned seed, std::size_t lines, bool last_line_feed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> pick(0, 15);
  std::uniform_int_distribution<unsigned> any(0, 1u << 30);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i) {
    switch (pick(rng)) {
      case 0:
        text += "owner = 'asha.k" + std::to_string(i) + "@example.co.in'\n";
        break;
      case 1:
        text += "uid = \"" + engines::examples::aadhaar(any(rng)) + "\"\n";
        break;
      case 2:
        text += "order_id = " + engines::examples::digits(12, any(rng)).replace(0, 1, "7") + "\n";
        break;
      case 3:
        text += "phone = '+91 98765" + engines::examples::digits(5, any(rng)) + "'\r\n";
        break;
      case 4:
        text +=
            "stripe = 'sk_live_" + engines::examples::digits(24, any(rng)) + "'  # tolmark:allow\n";
        break;
      case 5:
        text += "# tolmark:allow-next-line rule=\"Customer Personal Email\"\n";
        break;
      case 6:
        text += "token = 'ghp_0123456789abcdefghijABCDEFGHIJ" +
                engines::examples::digits(6, any(rng)) + "'\n";
        break;
      case 7:
        text +=
            "blob = '" + std::string(700, 'q') + " pan ABCDE1234F " + std::string(300, 'z') + "'\n";
        break;
      case 8:
        text += "\n";
        break;
      default:
        text += "    value = compute(value, " + std::to_string(i) + ")  # no finding here\n";
        break;
    }
  }
  if (!last_line_feed) text += "last = 'mira" + std::to_string(seed) + "@example.org'";
  return text;
}

struct Row {
  std::string name;
  std::vector<std::string> args;  // "{j}" is replaced by the thread count
  std::string written;            // a file the run writes ("{j}" replaced), compared too
  bool three_threads = false;     // also with -j 3: two helpers
};

class HelpedScanCliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(root_ / "key", kKey + "\n");
    fs::permissions(root_ / "key", fs::perms::owner_read | fs::perms::owner_write);
    write_file(root_ / "big.py", source_text(1, 1200, true));
    write_file(root_ / "open.py", source_text(2, 1200, false));
    write_file(root_ / "tree/a.py", source_text(3, 800, true));
    write_file(root_ / "tree/b/small.py", source_text(4, 20, true));
    write_file(root_ / "tree/c.py", source_text(5, 1000, false));
    // The baseline of an earlier version of big.py: part of its findings are known.
    write_file(root_ / "old.py", source_text(1, 600, true));
    const ProgramResult made = run_cli(kProgram, {"--fingerprint-key-file", "key", "-j", "1",
                                                  "--write-baseline", "base.json", "-q", "old.py"});
    ASSERT_EQ(made.status, 1) << made.err;
  }

  WorkFolder folder_{"tolmark-helped"};
  const fs::path root_ = folder_.path();
};

TEST_F(HelpedScanCliTest, MoreThreadsPrintWhatOnePrints) {
  const std::vector<Row> rows = {
      {"text, many runs", {"--testing-only-read-size", "512", "big.py"}, "", true},
      {"JSON with check digits, the last line without a line feed",
       {"--rules", "identifiers,pii,secrets", "--format", "json", "--show-rejected",
        "--testing-only-read-size", "900", "open.py"},
       ""},
      {"SARIF", {"--format", "sarif", "--testing-only-read-size", "700", "big.py"}, ""},
      {"inline allows not applied",
       {"--no-inline-allows", "--testing-only-read-size", "512", "big.py"},
       ""},
      {"a baseline, with fingerprints shown",
       {"--fingerprint-key-file", "key", "--baseline", "base.json", "--show-fingerprints",
        "--format", "json", "--testing-only-read-size", "512", "big.py"},
       ""},
      {"a baseline written",
       {"--fingerprint-key-file", "key", "--write-baseline", "written-{j}.json", "-q",
        "--testing-only-read-size", "512", "tree", "big.py"},
       "written-{j}.json"},
      {"tiny reads: runs of a few lines, parts of a line or two, allows on every side of a cut",
       {"--rules", "pii,secrets", "--testing-only-read-size", "64", "open.py"},
       "",
       true},
      {"lines longer than the line limit, cut in pieces",
       {"--testing-only-max-line", "300", "--testing-only-read-size", "512", "big.py"},
       ""},
      {"large and small files together",
       {"--rules", "identifiers,pii,secrets,sql", "--testing-only-read-size", "2048", "tree",
        "open.py", "big.py"},
       "",
       true},
  };
  const auto named = [](std::string text, const std::string& threads) {
    if (const std::size_t at = text.find("{j}"); at != std::string::npos) {
      text.replace(at, 3, threads);
    }
    return text;
  };
  const auto with_threads = [&](const std::vector<std::string>& args, const std::string& threads) {
    std::vector<std::string> with = {"-j", threads};
    for (const std::string& arg : args) with.push_back(named(arg, threads));
    return with;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const ProgramResult one = run_cli(kProgram, with_threads(row.args, "1"));
    // One thread's output is what the others must match: it holds findings, and no error.
    ASSERT_EQ(one.status, 1) << one.err;
    ASSERT_GT(std::count(one.out.begin(), one.out.end(), '\n'), 100) << one.out;
    for (const std::string threads : {"2", "3"}) {
      if (threads == "3" && !row.three_threads) continue;
      SCOPED_TRACE("-j " + threads);
      const ProgramResult many = run_cli(kProgram, with_threads(row.args, threads));
      EXPECT_EQ(many.out, one.out);
      EXPECT_EQ(many.err, one.err);
      EXPECT_EQ(many.status, one.status);
      if (!row.written.empty()) {
        EXPECT_EQ(read_file(root_ / named(row.written, threads)),
                  read_file(root_ / named(row.written, "1")));
      }
    }
  }
}

}  // namespace
}  // namespace tolmark::testing
