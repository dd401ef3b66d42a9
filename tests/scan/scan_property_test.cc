// Property test: for random files, the findings of a scan run equal what the engines report
// line by line, whatever the number of threads and wherever the reads cut the input.
//
// The expectation is computed from the engines themselves, one line at a time: the
// personal-data sniffer's count and first sample per category, the secrets catalogue's settled
// matches that a scan reports by default (not rejected, not placeholders) in its order, and the
// SQL interceptor's verdict (where findings of several sets overlap, the sample may be another
// of them: they share the stronger mask). Each finding's offset, line and column must also
// point at its value in the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engines/dpdp_pii_sniffer.h"
#include "engines/line_scanner.h"
#include "engines/rule_sets.h"
#include "engines/secret_catalogue.h"
#include "engines/secret_scanner.h"
#include "engines/sql_interceptor.h"
#include "scan/diagnostics.h"
#include "scan/printer.h"
#include "scan/scan_run.h"

namespace tolmark::scan {
namespace {

namespace fs = std::filesystem;

struct Recorded {
  std::string path;
  std::string rule_set;
  std::string rule;
  std::uint64_t line, column, offset;
  std::string sample, value;
};

class RecordingPrinter final : public Printer {
 public:
  void finding(std::string_view path, const engines::ScanFinding& f) override {
    findings.push_back(Recorded{std::string(path), std::string(f.rule_set), std::string(f.rule),
                                f.line, f.column, f.offset, f.sample, f.value});
  }
  void flush() override {}
  std::vector<Recorded> findings;
};

// Text made of pieces that the rules match, nearly match, and that stress line handling.
std::string random_text(std::mt19937& rng, std::size_t pieces) {
  static const std::vector<std::string> kPieces = {
      "9876 5432 1098",
      "2345-6789-0123",
      "234567890123",
      "ABCDE1234F",
      "abcde1234f",
      "+91 9876543210",
      "9\xE0\xA5\xAE\xE0\xA5\xAD\xE0\xA5\xAC\xE0\xA5\xAB\xE0\xA5\xAA"
      "\xE0\xA5\xA9\xE0\xA5\xA8\xE0\xA5\xA7\xE0\xA5\xA6",
      "asha.k@example.co.in",
      "x@y.z",
      "AKIAABCDEFGHIJKLMNOP",
      "AKIAABCDEFGHIJKLMNOPQ",
      "sk-abcdefghijklmnopqrstuvwxyz0123456789",
      "ghp_0123456789abcdefghijABCDEFGHIJ012345",
      "xoxb-1234567890abc",
      "-----BEGIN RSA PRIVATE KEY-----",
      "sk_live_0123456789abcdefghijklmn",
      " OR 1=1",
      " union all select ",
      "DROP TABLE x",
      "--",
      "#",
      "/* a */ b */",
      "pg_sleep(1)",
      "\n",
      "\n",
      "\n",
      "\r\n",
      "\r",
      " ",
      " ",
      "\t",
      "word",
      "_",
      "\xFF",
      "\xC3",
      "\xE2\x80\xA8",
      "\xC2\xA0",
      "\xE0\xA4\xB9\xE0\xA4\xBF\xE0\xA4\x82\xE0\xA4\xA6\xE0\xA5\x80"};
  std::uniform_int_distribution<std::size_t> pick(0, kPieces.size() - 1);
  std::string text;
  for (std::size_t i = 0; i < pieces; ++i) text += kPieces[pick(rng)];
  return text;
}

std::vector<Recorded> expected_findings(const std::string& path, const std::string& content) {
  const engines::DpdpPiiSniffer sniffer;
  const engines::SecretCatalogue secrets;
  const engines::SqlInterceptor sql;
  std::vector<Recorded> expected;
  std::uint64_t line_number = 0;
  engines::for_each_line(content, [&](std::string_view line) {
    ++line_number;
    const std::uint64_t line_offset = static_cast<std::uint64_t>(line.data() - content.data());
    // Only what the engines report is filled in; positions are checked separately.
    for (const engines::PiiFinding& f : sniffer.scan(line)) {
      for (std::uint64_t i = 0; i < f.occurrences; ++i) {
        expected.push_back(Recorded{path, "pii", f.category, line_number, 0, line_offset,
                                    i == 0 ? f.sample : "", ""});
      }
    }
    std::vector<engines::SecretMatch> matches;
    secrets.scan(line, engines::RuleMask(), matches);
    for (const engines::SecretMatch& m : matches) {
      if (m.confidence == engines::Confidence::kRejected ||
          m.confidence == engines::Confidence::kPlaceholder)
        continue;
      const std::string value(line.substr(m.begin, m.end - m.begin));
      expected.push_back(Recorded{path, "secrets", std::string(secrets.row(m.row).name),
                                  line_number, 0, line_offset, engines::redact_secret(value),
                                  value});
    }
    const engines::SqlSafetyVerdict verdict = sql.inspect(line);
    if (const auto* blocked =
            std::get_if<engines::SqlSafetyVerdict::BlockedInjection>(&verdict.value)) {
      expected.push_back(Recorded{path, "sql", blocked->reason, line_number, 0, line_offset,
                                  blocked->matched_text, blocked->matched_text});
    }
  });
  return expected;
}

TEST(ScanPropertyTest, FindingsEqualTheEnginesLineByLine) {
  const fs::path root =
      fs::temp_directory_path() / ("tolmark_scan_property_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "d");
  std::mt19937 rng(20261215);
  std::map<std::string, std::string> contents;  // path -> bytes, in walk (byte) order
  for (int i = 0; i < 12; ++i) {
    const std::string path = (root / (i % 3 == 0 ? "d" : "") / ("f" + std::to_string(i))).string();
    contents[path] = random_text(rng, 20 + static_cast<std::size_t>(i) * 40);
    std::ofstream(path, std::ios::binary) << contents[path];
  }
  std::vector<Recorded> expected;
  // The walk visits the directory "d" as "d/", after the files f1, f2, ... of the root.
  std::vector<std::string> order;
  for (const auto& [path, _] : contents) order.push_back(path);
  std::sort(order.begin(), order.end(), [&](const std::string& a, const std::string& b) {
    auto key = [&](const std::string& p) {
      return fs::path(p).parent_path() == root
                 ? p
                 : (root / "d/").string() + fs::path(p).filename().string();
    };
    return key(a) < key(b);
  });
  for (const std::string& path : order) {
    const auto more = expected_findings(path, contents[path]);
    expected.insert(expected.end(), more.begin(), more.end());
  }

  engines::RuleSetRegistry registry = engines::builtin_rule_sets();
  const engines::LineScanner scanner(
      {*registry.make("pii"), *registry.make("secrets"), *registry.make("sql")});
  for (std::size_t threads : {1, 3}) {
    for (std::size_t read_size : {1, 7, 64, 4096}) {
      SCOPED_TRACE("threads " + std::to_string(threads) + ", read size " +
                   std::to_string(read_size));
      ScanOptions options;
      options.paths = {root.string()};
      options.threads = threads;
      options.read_size = read_size;
      RecordingPrinter printer;
      RecordingDiagnostics diagnostics;
      const RunSummary summary = run_scan(options, scanner, printer, diagnostics);
      EXPECT_TRUE(summary.complete()) << [&] {
        std::string said;
        for (const std::string& line : diagnostics.lines) said += line + "\n";
        return said;
      }();
      ASSERT_EQ(printer.findings.size(), expected.size());
      for (std::size_t i = 0; i < expected.size(); ++i) {
        const Recorded& got = printer.findings[i];
        const Recorded& want = expected[i];
        SCOPED_TRACE("finding " + std::to_string(i) + " in " + want.path);
        EXPECT_EQ(got.path, want.path);
        EXPECT_EQ(got.rule_set, want.rule_set);
        EXPECT_EQ(got.rule, want.rule);
        EXPECT_EQ(got.line, want.line);
        if (!want.sample.empty() && got.sample != want.sample) {
          // Overlapping findings of several sets share the stronger of their masks, even when
          // the other finding is not reported (a placeholder, say): a sample other than the
          // engine's own must then show fewer of the value's letters and digits.
          const auto shown = [](const std::string& sample) {
            return std::count_if(sample.begin(), sample.end(),
                                 [](unsigned char c) { return std::isalnum(c) != 0 && c != 'X'; });
          };
          EXPECT_LT(shown(got.sample), shown(want.sample))
              << "sample " << got.sample << " instead of " << want.sample;
        }
        if (!want.value.empty()) {
          EXPECT_EQ(got.value, want.value);
        }
        // The place points at the value: offset in the file, column within the line.
        const std::string& content = contents[got.path];
        ASSERT_LE(got.offset + got.value.size(), content.size());
        EXPECT_EQ(content.substr(got.offset, got.value.size()), got.value);
        EXPECT_EQ(got.column, got.offset - want.offset + 1);
      }
    }
  }
  fs::remove_all(root);
}

}  // namespace
}  // namespace tolmark::scan
