#include "scan/report_collector.h"

#include <set>
#include <utility>

#include "scan/column_record.h"

namespace tolmark::scan {
namespace {

report::RowConfidence row_confidence(engines::Confidence confidence) {
  switch (confidence) {
    case engines::Confidence::kValidated:
      return report::RowConfidence::kValidated;
    case engines::Confidence::kPattern:
      return report::RowConfidence::kPattern;
    case engines::Confidence::kRejected:
      return report::RowConfidence::kRejected;
    case engines::Confidence::kLow:
      return report::RowConfidence::kLow;
    case engines::Confidence::kPlaceholder:
      return report::RowConfidence::kPlaceholder;
  }
  return report::RowConfidence::kPattern;
}

report::RowConfidence row_confidence(db::ColumnConfidence confidence) {
  switch (confidence) {
    case db::ColumnConfidence::kValidated:
      return report::RowConfidence::kValidated;
    case db::ColumnConfidence::kPattern:
      return report::RowConfidence::kPattern;
    case db::ColumnConfidence::kName:
      return report::RowConfidence::kName;
    case db::ColumnConfidence::kRejected:
      return report::RowConfidence::kRejected;
  }
  return report::RowConfidence::kPattern;
}

class ReportCollector final : public Printer {
 public:
  ReportCollector(std::unique_ptr<Printer> inner, report::FindingsTable& table)
      : inner_(std::move(inner)), table_(table) {}

  void begin_run() override {
    if (inner_) inner_->begin_run();
  }
  void begin_input(std::string_view path) override {
    if (inner_) inner_->begin_input(path);
  }
  void finding(std::string_view path, const engines::ScanFinding& finding) override {
    report::LocationRow& row =
        table_.row({report::LocationKind::kFile, std::string(path), std::string(finding.rule_set),
                    std::string(finding.rule)});
    report::FindingsTable::add(row, row_confidence(finding.confidence), 1);
    table_.add_sample(row, finding.sample);
    if (inner_) inner_->finding(path, finding);
  }
  void end_input(std::string_view path) override {
    if (inner_) inner_->end_input(path);
  }
  void column_verdict(const db::ColumnVerdict& verdict) override {
    report::LocationRow& row = table_.row(
        {report::LocationKind::kColumn, column_place(verdict), verdict.rule_set, verdict.rule});
    report::FindingsTable::add(row, row_confidence(verdict.confidence), verdict.matched);
    for (const std::string& sample : verdict.samples) table_.add_sample(row, sample);
    row.outside_vault = row.outside_vault || verdict.outside_vault;
    if (inner_) inner_->column_verdict(verdict);
  }
  void interrupted(std::string_view message) override {
    if (inner_) inner_->interrupted(message);
  }
  void end_run(bool complete) override {
    if (inner_) inner_->end_run(complete);
  }
  void flush() override {
    if (inner_) inner_->flush();
  }

 private:
  std::unique_ptr<Printer> inner_;
  report::FindingsTable& table_;
};

class ReportPrinter final : public Printer {
 public:
  ReportPrinter(OutputBuffer& out, report::ReportFacts facts, ReportWriter write)
      : out_(out),
        facts_(std::move(facts)),
        write_(std::move(write)),
        collector_(nullptr, table_) {}

  void finding(std::string_view path, const engines::ScanFinding& finding) override {
    collector_.finding(path, finding);
  }
  void column_verdict(const db::ColumnVerdict& verdict) override {
    collector_.column_verdict(verdict);
    if (databases_.insert(verdict.database).second) facts_.inputs.push_back(verdict.database);
  }
  void end_run(bool) override { write_(out_, table_.rows(), facts_); }
  void flush() override { out_.flush(); }

 private:
  OutputBuffer& out_;
  report::ReportFacts facts_;
  ReportWriter write_;
  report::FindingsTable table_;
  ReportCollector collector_;
  std::set<std::string> databases_;
};

}  // namespace

std::unique_ptr<Printer> make_report_printer(OutputBuffer& out, report::ReportFacts facts,
                                             ReportWriter write) {
  return std::make_unique<ReportPrinter>(out, std::move(facts), std::move(write));
}

std::unique_ptr<Printer> make_report_collector(std::unique_ptr<Printer> inner,
                                               report::FindingsTable& table) {
  return std::make_unique<ReportCollector>(std::move(inner), table);
}

}  // namespace tolmark::scan
