#include "db/column_classifier.h"

#include <algorithm>

#include "db/json_leaves.h"
#include "db/name_hints.h"
#include "engines/chance_rate_tally.h"
#include "engines/check_digit_rate.h"

namespace tolmark::db {
namespace {

using engines::Confidence;
using engines::IdentifierKind;

constexpr std::uint64_t key_of(std::size_t set, std::size_t rule) {
  return (static_cast<std::uint64_t>(set) << 32) | static_cast<std::uint64_t>(rule);
}

void keep_sample(std::vector<std::string>& samples, const std::string& sample) {
  if (samples.size() >= kMaxSamples) return;
  if (std::find(samples.begin(), samples.end(), sample) != samples.end()) return;
  samples.push_back(sample);
}

double share_of(std::uint64_t matched, std::uint64_t sampled) {
  return sampled == 0 ? 0.0 : static_cast<double>(matched) / static_cast<double>(sampled);
}

}  // namespace

ClassifierContext::ClassifierContext(const engines::LineScanner& scanner) : scanner_(scanner) {
  for (std::size_t i = 0; i < scanner.sets().size(); ++i) {
    if (scanner.sets()[i].name == "identifiers") identifiers_set_ = i;
  }
}

std::optional<double> ClassifierContext::check_chance(std::size_t set, std::size_t rule) const {
  if (set != identifiers_set_ || rule >= catalogue_.entries().size()) return std::nullopt;
  const engines::IdentifierEntry& entry = catalogue_.entries()[rule];
  if (entry.check == nullptr) return std::nullopt;
  return engines::chance_of_passing(entry.kind);
}

bool ClassifierContext::is_aadhaar(std::size_t set, std::size_t rule) const {
  return set == identifiers_set_ && rule < catalogue_.entries().size() &&
         catalogue_.entries()[rule].kind == IdentifierKind::kAadhaar;
}

const std::string& ClassifierContext::kind_name(IdentifierKind kind) const {
  for (const engines::IdentifierEntry& entry : catalogue_.entries()) {
    if (entry.kind == kind) return entry.name;
  }
  return catalogue_.entries().front().name;
}

TableClassifier::TableClassifier(const ClassifierContext& context, std::string database,
                                 const TableInfo& table, std::vector<std::size_t> read)
    : context_(context),
      database_(std::move(database)),
      table_(table),
      read_(std::move(read)),
      columns_(read_.size()) {}

void TableClassifier::scan_value(PathStats& stats, std::string_view value) {
  value_best_.clear();
  context_.scanner().scan(value, {}, [&](engines::ScanFinding&& finding) {
    const std::uint64_t key = key_of(finding.rule_set_index, finding.rule_index);
    auto [it, inserted] = value_best_.try_emplace(key, finding.confidence, finding.sample);
    // Confidence orders validated < pattern < rejected: the smaller is the better.
    if (!inserted && finding.confidence < it->second.first) {
      it->second = {finding.confidence, std::move(finding.sample)};
    }
  });
  for (const auto& [key, best] : value_best_) {
    RuleStats& rule = stats[key];
    switch (best.first) {
      case Confidence::kValidated:
        ++rule.validated;
        keep_sample(rule.samples, best.second);
        break;
      case Confidence::kPattern:
      case Confidence::kLow:  // a generic secret row's value with enough entropy
        ++rule.pattern;
        keep_sample(rule.samples, best.second);
        break;
      case Confidence::kRejected:
      case Confidence::kPlaceholder:  // a documentation example is no real value
        ++rule.rejected;
        keep_sample(rule.rejected_samples, best.second);
        break;
    }
  }
}

void TableClassifier::row(const std::vector<std::optional<std::string_view>>& values) {
  ++rows_;
  for (std::size_t i = 0; i < read_.size() && i < values.size(); ++i) {
    if (!values[i]) continue;
    ColumnStats& column = columns_[i];
    ++column.values;
    const bool json_leaves =
        for_each_json_leaf(*values[i], [&](std::string_view path, std::string_view leaf) {
          auto found = column.paths.find(std::string(path));
          if (found == column.paths.end()) {
            // Past the bound, further paths share one bucket.
            const std::string key = column.paths.size() < kMaxJsonPaths ? std::string(path) : "$.*";
            found = column.paths.try_emplace(key).first;
          }
          scan_value(found->second, leaf);
        });
    if (!json_leaves) scan_value(column.paths[""], *values[i]);
  }
}

std::vector<ColumnVerdict> TableClassifier::verdicts() const {
  std::vector<ColumnVerdict> out;
  const auto place = [&](std::size_t column, const std::string& path) {
    ColumnVerdict verdict;
    verdict.database = database_;
    verdict.schema = table_.schema;
    verdict.table = table_.name;
    verdict.column = table_.columns[column].name;
    verdict.json_path = path;
    verdict.sampled = rows_;
    return verdict;
  };
  const auto& sets = context_.scanner().sets();
  for (std::size_t c = 0; c < table_.columns.size(); ++c) {
    const auto read_at = std::find(read_.begin(), read_.end(), c);
    std::vector<std::string> found_rules;  // "set\nrule" of the value verdicts, for name hints
    std::uint64_t values = 0;
    if (read_at != read_.end()) {
      const ColumnStats& column = columns_[static_cast<std::size_t>(read_at - read_.begin())];
      values = column.values;
      for (const auto& [path, stats] : column.paths) {
        for (const auto& [key, rule] : stats) {
          const std::size_t set = static_cast<std::size_t>(key >> 32);
          const std::size_t index = static_cast<std::size_t>(key & 0xffffffffu);
          ColumnVerdict verdict = place(c, path);
          verdict.rule_set = sets[set].name;
          verdict.rule = sets[set].rules[index].name;
          const std::optional<double> chance = context_.check_chance(set, index);
          const std::uint64_t candidates = rule.validated + rule.rejected;
          if (chance && engines::passes_at_chance_rate(candidates, rule.validated, *chance)) {
            verdict.confidence = ColumnConfidence::kRejected;
            verdict.reason = "check digit passes at the chance rate (" +
                             std::to_string(rule.validated) + " of " + std::to_string(candidates) +
                             ")";
            verdict.matched = candidates;
            verdict.samples = rule.rejected_samples;
            for (const std::string& s : rule.samples) keep_sample(verdict.samples, s);
          } else if (rule.validated > 0) {
            verdict.confidence = ColumnConfidence::kValidated;
            verdict.matched = rule.validated;
            verdict.samples = rule.samples;
            verdict.outside_vault = context_.is_aadhaar(set, index);
          } else if (rule.pattern > 0) {
            verdict.confidence = ColumnConfidence::kPattern;
            verdict.matched = rule.pattern;
            verdict.samples = rule.samples;
          } else {
            verdict.confidence = ColumnConfidence::kRejected;
            verdict.reason = "check failed";
            verdict.matched = rule.rejected;
            verdict.samples = rule.rejected_samples;
          }
          verdict.share = share_of(verdict.matched, verdict.sampled);
          if (verdict.confidence != ColumnConfidence::kRejected) {
            found_rules.push_back(verdict.rule_set + "\n" + verdict.rule);
          }
          out.push_back(std::move(verdict));
        }
      }
    }
    const std::optional<NameHint> hint = name_hint(table_.columns[c].name);
    if (hint && !(hint->kind && values > 0)) {
      ColumnVerdict verdict = place(c, "");
      verdict.rule_set = std::string(hint->rule_set);
      verdict.rule = hint->kind ? context_.kind_name(*hint->kind) : std::string(hint->rule);
      verdict.confidence = ColumnConfidence::kName;
      if (std::find(found_rules.begin(), found_rules.end(),
                    verdict.rule_set + "\n" + verdict.rule) == found_rules.end()) {
        out.push_back(std::move(verdict));
      }
    }
  }
  return out;
}

}  // namespace tolmark::db
