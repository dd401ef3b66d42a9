// CSV: the personal-data inventory. One header row, then for each input one row per rule and
// confidence that found something, in rule order (validated, pattern, rejected, low, placeholder),
// with the number of findings:
//   path,rule_set,rule,confidence,count
// Only a count per rule of the current input is kept, so memory does not grow with the input.
#include <array>
#include <vector>

#include "scan/column_record.h"
#include "scan/escape.h"
#include "scan/printer.h"

namespace tolmark::scan {
namespace {

// In the order of engines::Confidence, which indexes the counts.
constexpr std::array<engines::Confidence, 5> kConfidences = {
    engines::Confidence::kValidated, engines::Confidence::kPattern, engines::Confidence::kRejected,
    engines::Confidence::kLow, engines::Confidence::kPlaceholder};

class CsvPrinter final : public Printer {
 public:
  CsvPrinter(OutputBuffer& out, const engines::LineScanner& scanner) : out_(out) {
    for (const engines::RuleSet& set : scanner.sets()) {
      first_rule_.push_back(rules_.size());
      for (const engines::PatternRule& rule : set.rules) rules_.push_back({set.name, rule.name});
    }
    counts_.assign(rules_.size() * kConfidences.size(), 0);
  }

  void begin_run() override { out_.text().append("path,rule_set,rule,confidence,count\r\n"); }

  void finding(std::string_view, const engines::ScanFinding& finding) override {
    const std::size_t rule = first_rule_[finding.rule_set_index] + finding.rule_index;
    ++counts_[rule * kConfidences.size() + static_cast<std::size_t>(finding.confidence)];
  }

  void end_input(std::string_view path) override {
    for (std::size_t i = 0; i < counts_.size(); ++i) {
      if (counts_[i] == 0) continue;
      const std::size_t rule = i / kConfidences.size();
      std::string& text = out_.text();
      append_csv_field(text, path);
      text.push_back(',');
      append_csv_field(text, rules_[rule].first);
      text.push_back(',');
      append_csv_field(text, rules_[rule].second);
      text.push_back(',');
      text.append(engines::confidence_name(kConfidences[i % kConfidences.size()]));
      text.append(",").append(std::to_string(counts_[i])).append("\r\n");
      counts_[i] = 0;
    }
    out_.maybe_flush();
  }

  // A database column is one row per rule, its place in the path field and its matched rows
  // as the count.
  void column_verdict(const db::ColumnVerdict& verdict) override {
    std::string& text = out_.text();
    append_csv_field(text, column_place(verdict));
    text.push_back(',');
    append_csv_field(text, verdict.rule_set);
    text.push_back(',');
    append_csv_field(text, verdict.rule);
    text.push_back(',');
    text.append(db::column_confidence_name(verdict.confidence));
    text.append(",").append(std::to_string(verdict.matched)).append("\r\n");
    out_.maybe_flush();
  }

  void flush() override { out_.flush(); }

 private:
  OutputBuffer& out_;
  std::vector<std::size_t> first_rule_;  // per rule set: index of its first rule in rules_
  std::vector<std::pair<std::string, std::string>> rules_;  // (rule set, rule) in order
  std::vector<std::uint64_t> counts_;                       // per rule, current input
};

}  // namespace

std::unique_ptr<Printer> make_csv_printer(OutputBuffer& out, const engines::LineScanner& scanner) {
  return std::make_unique<CsvPrinter>(out, scanner);
}

}  // namespace tolmark::scan
