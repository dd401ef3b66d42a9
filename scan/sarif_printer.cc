// SARIF 2.1.0, written as a stream: the log's head (tool driver with one rule per rule of the
// chosen sets) before the first result, each result as soon as it is in output order, and the
// tail (whether the run was complete, and a notification when the user stopped it) at the end.
// Nothing but one rule table is held.
//
// A rule's id is its set and a slug of its name ("secrets.aws-access-key-id"); a result
// points at the file (a relative URI reference, "-" for standard input) and the region: line,
// column counted in Unicode code points (the run's columnKind), byte offset and byte length.
// The sample, the rule set, the confidence and, for a rejected finding, the reason ("rejection")
// travel in the result's properties; the confidence also sets the result's rank (validated 90,
// pattern 50, rejected 10). With a fingerprint key,
// partialFingerprints holds the keyed fingerprint as "tolmarkFingerprint/v1", which
// code-scanning services use to follow a result across commits.
#include <cctype>
#include <optional>
#include <vector>

#include "scan/column_record.h"
#include "scan/escape.h"
#include "scan/printer.h"
#include "scan/version.h"

namespace tolmark::scan {
namespace {

std::string slug(std::string_view name) {
  std::string text;
  bool dash = false;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) {
      if (dash && !text.empty()) text.push_back('-');
      text.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      dash = false;
    } else {
      dash = true;
    }
  }
  return text;
}

// Secrets and injections are errors to fix; personal data is a warning to review.
// SARIF's rank (0 to 100, higher is surer) from the confidence: a validated identifier is
// almost certainly real, a pattern match may be, a rejected one probably is not.
std::string_view rank_of(engines::Confidence confidence) {
  switch (confidence) {
    case engines::Confidence::kValidated:
      return "90.0";
    case engines::Confidence::kPattern:
      return "50.0";
    case engines::Confidence::kLow:
      return "30.0";
    case engines::Confidence::kRejected:
      return "10.0";
    case engines::Confidence::kPlaceholder:
      return "5.0";
  }
  return "50.0";
}

std::string_view column_rank(db::ColumnConfidence confidence) {
  switch (confidence) {
    case db::ColumnConfidence::kValidated:
      return "90.0";
    case db::ColumnConfidence::kPattern:
      return "50.0";
    case db::ColumnConfidence::kName:
      return "30.0";
    case db::ColumnConfidence::kRejected:
      return "10.0";
  }
  return "50.0";
}

std::string_view level_of(std::string_view rule_set) {
  return rule_set == "pii" ? "warning" : "error";
}

class SarifPrinter final : public Printer {
 public:
  SarifPrinter(OutputBuffer& out, const engines::LineScanner& scanner) : out_(out) {
    for (const engines::RuleSet& set : scanner.sets()) {
      first_rule_.push_back(rule_ids_.size());
      for (const engines::PatternRule& rule : set.rules) {
        rule_ids_.push_back(set.name + "." + slug(rule.name));
        rules_.push_back({set.name, rule.name});
      }
    }
  }

  void begin_run() override {
    std::string& text = out_.text();
    text.append(
        "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\","
        "\"runs\":[{\"tool\":{\"driver\":{\"name\":\"tolmark-scan\",\"version\":");
    append_json_string(text, kProgramVersion);
    text.append(",\"rules\":[");
    for (std::size_t i = 0; i < rule_ids_.size(); ++i) {
      if (i > 0) text.push_back(',');
      text.append("\n{\"id\":");
      append_json_string(text, rule_ids_[i]);
      text.append(",\"name\":");
      append_json_string(text, rules_[i].second);
      text.append(",\"shortDescription\":{\"text\":");
      append_json_string(text, rules_[i].second);
      text.append("},\"defaultConfiguration\":{\"level\":");
      append_json_string(text, level_of(rules_[i].first));
      text.append("},\"properties\":{\"rule_set\":");
      append_json_string(text, rules_[i].first);
      text.append("}}");
    }
    text.append("]}},\"columnKind\":\"unicodeCodePoints\",\"results\":[");
  }

  void finding(std::string_view path, const engines::ScanFinding& finding) override {
    std::string result;
    format_finding(result, path, finding);
    formatted_finding(result);
  }

  // Every result is made with the separator before it; the very first result of the log
  // drops the separator's comma, which is all that output order decides.
  void formatted_finding(std::string_view bytes) override {
    if (!any_result_ && !bytes.empty()) bytes.remove_prefix(1);
    any_result_ = true;
    out_.text().append(bytes);
    out_.maybe_flush();
  }

  bool format_finding(std::string& text, std::string_view path,
                      const engines::ScanFinding& finding) const override {
    const std::size_t index = first_rule_[finding.rule_set_index] + finding.rule_index;
    text.append(",\n{\"ruleId\":");
    append_json_string(text, rule_ids_[index]);
    text.append(",\"ruleIndex\":").append(std::to_string(index));
    text.append(",\"level\":");
    append_json_string(text, level_of(finding.rule_set));
    text.append(",\"rank\":").append(rank_of(finding.confidence));
    text.append(",\"message\":{\"text\":");
    append_json_string(text, std::string(finding.rule) + ": " + finding.sample);
    text.append("},\"locations\":[{\"physicalLocation\":{\"artifactLocation\":{\"uri\":");
    std::string uri;
    append_uri_path(uri, path);
    append_json_string(text, uri);
    text.append("},\"region\":{\"startLine\":").append(std::to_string(finding.line));
    text.append(",\"startColumn\":").append(std::to_string(finding.char_column));
    if (commit_ == nullptr) text.append(",\"byteOffset\":").append(std::to_string(finding.offset));
    text.append(",\"byteLength\":").append(std::to_string(finding.value.size()));
    text.append("}}}]");
    if (!finding.fingerprint.empty()) {
      text.append(",\"partialFingerprints\":{\"tolmarkFingerprint/v1\":");
      append_json_string(text, finding.fingerprint);
      text.append("}");
    }
    text.append(",\"properties\":{\"rule_set\":");
    append_json_string(text, finding.rule_set);
    text.append(",\"sample\":");
    append_json_string(text, finding.sample);
    text.append(",\"confidence\":");
    append_json_string(text, engines::confidence_name(finding.confidence));
    if (finding.rejection != engines::Rejection::kNone) {
      text.append(",\"rejection\":");
      append_json_string(text, engines::rejection_name(finding.rejection));
    }
    if (commit_ != nullptr) {
      text.append(",\"commit\":");
      append_json_string(text, commit_->id);
      text.append(",\"author\":");
      append_json_string(text, commit_->author);
      text.append(",\"date\":");
      append_json_string(text, commit_->date);
    }
    text.append("}}");
    return true;
  }

  void begin_repository(std::string_view path) override { repositories_.emplace_back(path); }

  // A database column has no file: the result points at a logical location, the column's
  // place, and carries the verdict's counts in its properties.
  void column_verdict(const db::ColumnVerdict& verdict) override {
    std::string text = ",\n{\"ruleId\":";
    std::optional<std::size_t> index;
    for (std::size_t i = 0; i < rules_.size() && !index; ++i) {
      if (rules_[i].first == verdict.rule_set && rules_[i].second == verdict.rule) index = i;
    }
    append_json_string(text,
                       index ? rule_ids_[*index] : verdict.rule_set + "." + slug(verdict.rule));
    if (index) text.append(",\"ruleIndex\":").append(std::to_string(*index));
    text.append(",\"level\":");
    append_json_string(text,
                       verdict.confidence == db::ColumnConfidence::kRejected ? "note" : "warning");
    text.append(",\"rank\":").append(column_rank(verdict.confidence));
    std::string message = verdict.rule + " (" + db::column_confidence_name(verdict.confidence) +
                          ", " + std::to_string(verdict.matched) + "/" +
                          std::to_string(verdict.sampled) + ")";
    if (const std::string note = verdict_note(verdict); !note.empty()) message += ": " + note;
    text.append(",\"message\":{\"text\":");
    append_json_string(text, message);
    text.append("},\"locations\":[{\"logicalLocations\":[{\"fullyQualifiedName\":");
    append_json_string(text, column_place(verdict));
    text.append(",\"kind\":\"column\"}]}],\"properties\":{\"rule_set\":");
    append_json_string(text, verdict.rule_set);
    text.append(",\"confidence\":");
    append_json_string(text, db::column_confidence_name(verdict.confidence));
    text.append(",\"sampled\":").append(std::to_string(verdict.sampled));
    text.append(",\"matched\":").append(std::to_string(verdict.matched));
    text.append(",\"share\":").append(share_text(verdict.share));
    text.append(",\"samples\":[");
    for (std::size_t i = 0; i < verdict.samples.size(); ++i) {
      if (i > 0) text.push_back(',');
      append_json_string(text, verdict.samples[i]);
    }
    text.append("]");
    if (verdict.outside_vault) text.append(",\"outside_vault\":true");
    text.append("}}");
    formatted_finding(text);
  }

  void end_run(bool complete) override {
    out_.text().append("\n]");
    // The repositories of a history scan (--git, --staged), as version-control provenance.
    if (!repositories_.empty()) {
      out_.text().append(",\"versionControlProvenance\":[");
      for (std::size_t i = 0; i < repositories_.size(); ++i) {
        std::string uri = "file://";  // begin_repository is given absolute paths
        append_uri_path(uri, repositories_[i]);
        out_.text().append(i == 0 ? "{\"repositoryUri\":" : ",{\"repositoryUri\":");
        append_json_string(out_.text(), uri);
        out_.text().append("}");
      }
      out_.text().append("]");
    }
    out_.text()
        .append(",\"invocations\":[{\"executionSuccessful\":")
        .append(complete ? "true" : "false");
    if (!interruption_.empty()) {
      out_.text().append(
          ",\"toolExecutionNotifications\":[{\"level\":\"error\",\"message\":{\"text\":");
      append_json_string(out_.text(), interruption_);
      out_.text().append("}}]");
    }
    out_.text().append("}]}]}\n");
  }

  void interrupted(std::string_view message) override { interruption_ = message; }

  void flush() override { out_.flush(); }

 private:
  OutputBuffer& out_;
  std::vector<std::size_t> first_rule_;
  std::vector<std::string> rule_ids_;
  std::vector<std::pair<std::string, std::string>> rules_;  // (rule set, rule name)
  bool any_result_ = false;
  std::vector<std::string> repositories_;
  std::string interruption_;  // why the run stopped early, when it did
};

}  // namespace

std::unique_ptr<Printer> make_sarif_printer(OutputBuffer& out,
                                            const engines::LineScanner& scanner) {
  return std::make_unique<SarifPrinter>(out, scanner);
}

}  // namespace tolmark::scan
