// The suppression filter: the order of inline allows, baseline recording and baseline
// suppression, the counts, and the first path in walk order whatever order inputs finish in.
#include "scan/suppressor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace tolmark::scan {
namespace {

const std::string kKey = "0123456789abcdef0123456789abcdef";

Suppressor::Settings settings_with_key() {
  Suppressor::Settings settings;
  settings.fingerprinter.emplace(base::Key(kKey));
  return settings;
}

TEST(SuppressorTest, InlineAllowsComeFirstThenTheBaseline) {
  const Fingerprinter fingerprinter{base::Key(kKey)};
  BaselineBuilder accepted(fingerprinter.key_check(), {"secrets"});
  accepted.add(fingerprinter.fingerprint("secrets", "R", "old"), "secrets", "R", "x");

  Suppressor::Settings settings = settings_with_key();
  settings.baseline = BaselineFingerprints(std::move(accepted).finish());
  settings.record_baseline = true;
  settings.rule_sets = {"secrets"};
  Suppressor suppressor(std::move(settings));

  // Walk order 1 finishes before walk order 0: the recorded path is still that of input 0.
  Suppressor::Input later("b.txt", 1);
  suppressor.see_text(later, "old\nnew # tolmark:allow\nnew\n", 1);
  EXPECT_FALSE(suppressor.admit(later, "secrets", "R", "old", 1).report);  // baselined
  const auto allowed = suppressor.admit(later, "secrets", "R", "new", 2);
  EXPECT_FALSE(allowed.report);  // allowed inline, so never recorded
  EXPECT_EQ(allowed.fingerprint, fingerprinter.fingerprint("secrets", "R", "new"));
  EXPECT_TRUE(suppressor.admit(later, "secrets", "R", "new", 3).report);

  Suppressor::Input earlier("a.txt", 0);
  suppressor.see_text(earlier, "new\n", 1);
  EXPECT_TRUE(suppressor.admit(earlier, "secrets", "R", "new", 1).report);

  const SuppressionCounts counts = suppressor.counts();
  EXPECT_EQ(counts.baselined, 1u);
  EXPECT_EQ(counts.inline_allowed, 1u);

  const Baseline recorded = suppressor.recorded_baseline();
  EXPECT_EQ(recorded.key_check, fingerprinter.key_check());
  EXPECT_EQ(recorded.rule_sets, std::vector<std::string>{"secrets"});
  ASSERT_EQ(recorded.entries.size(), 2u);
  for (const BaselineEntry& entry : recorded.entries) {
    const bool is_old = entry.fingerprint == fingerprinter.fingerprint("secrets", "R", "old");
    EXPECT_EQ(entry.path, is_old ? "b.txt" : "a.txt");
  }
}

TEST(SuppressorTest, MarkersReadAroundFindingsAllowWhatTheWholeTextAllows) {
  // Runs of one to four lines, findings on every line or on every second or third, at a line's
  // start or middle: each finding is allowed exactly as the markers of the whole text allow it.
  // Markers sit on a run's last line (for the next run's first), on a line before an empty one,
  // after an empty first line, before carriage returns, and on the unfinished last line.
  const std::vector<std::string> texts = {
      "a\n# tolmark:allow-next-line\nb\nc # tolmark:allow rule=\"A\"\n\n"
      "# tolmark:allow-next-line rule=\"B\"\r\nd\r\ne tolmark:allow\nf\n",
      "\n# tolmark:allow-next-line\n\n\nx # tolmark:allow-next-line\ny # tolmark:allow\n"
      "z tolmark:allowed\nlast # tolmark:allow rule=\"B\"",
  };
  for (const std::string& text : texts) {
    InlineAllowIndex whole_text;
    whole_text.add_text(text, 1);
    std::vector<std::string> lines;  // with their line feeds
    for (std::size_t begin = 0; begin < text.size();) {
      const std::size_t end = std::min(text.find('\n', begin), text.size() - 1) + 1;
      lines.push_back(text.substr(begin, end - begin));
      begin = end;
    }
    for (std::size_t run_lines = 1; run_lines <= 4; ++run_lines) {
      for (std::size_t every = 1; every <= 3; ++every) {
        for (const bool middle : {false, true}) {
          SCOPED_TRACE(text + ": runs of " + std::to_string(run_lines) + " lines, findings every " +
                       std::to_string(every) + (middle ? " in mid-line" : ""));
          Suppressor suppressor{Suppressor::Settings{}};
          Suppressor::Input input("a.txt", 0);
          std::uint64_t offset = 0;
          for (std::size_t first = 0; first < lines.size(); first += run_lines) {
            std::string run;
            for (std::size_t i = first; i < std::min(first + run_lines, lines.size()); ++i) {
              run += lines[i];
            }
            suppressor.see_run(input, run, first + 1, offset);
            std::uint64_t at = offset;
            for (std::size_t i = first; i < std::min(first + run_lines, lines.size()); ++i) {
              const std::uint64_t line = i + 1;
              if (line % every == 0) {
                suppressor.see_finding(input, line, at + (middle ? lines[i].size() / 2 : 0));
                for (const std::string rule : {"A", "B"}) {
                  EXPECT_EQ(!suppressor.admit(input, "s", rule, "v", line).report,
                            whole_text.allows(line, rule))
                      << "line " << line << ", rule " << rule;
                }
              }
              at += lines[i].size();
            }
            suppressor.end_run(
                input, static_cast<std::uint64_t>(std::count(run.begin(), run.end(), '\n')));
            offset = at;
          }
        }
      }
    }
  }
}

TEST(SuppressorTest, NoInlineAllowsAndNoKey) {
  Suppressor::Settings settings;
  settings.inline_allows = false;
  Suppressor suppressor(std::move(settings));
  Suppressor::Input input("a.txt", 0);
  suppressor.see_text(input, "v # tolmark:allow\n", 1);
  const auto verdict = suppressor.admit(input, "secrets", "R", "v", 1);
  EXPECT_TRUE(verdict.report);
  EXPECT_EQ(verdict.fingerprint, "");
}

TEST(SuppressorTest, SummaryEnding) {
  struct Case {
    SuppressionCounts counts;
    std::string text;
  } cases[] = {
      {{0, 0}, ""},
      {{0, 2}, "; suppressed 2 by the baseline"},
      {{1, 0}, "; suppressed 1 by inline allows"},
      {{3, 1}, "; suppressed 1 by the baseline, 3 by inline allows"},
  };
  for (const Case& c : cases) EXPECT_EQ(suppression_summary(c.counts), c.text);
}

}  // namespace
}  // namespace tolmark::scan
