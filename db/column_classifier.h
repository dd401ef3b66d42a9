// The verdicts of one table: the values of its columns, row by row, scanned with the chosen
// rule sets, and one verdict per column (or JSON path) and rule at the end.
//
// A value is counted once per rule whatever number of matches it holds: validated if one of its
// matches passed the rule's check, else pattern, else rejected. A rule with a check is then
// judged over the column: when its values pass the check no more often than arbitrary values
// of that shape would (engines/check_digit_rate.h), the column is not that kind (rejected,
// "check digit passes at the chance rate"), however many values passed; otherwise the values
// that passed make a validated verdict. A column whose name hints a kind gets a `name` verdict
// when no value could say otherwise: it was not read (a date, say), or held no value, or the kind
// is not one the values are checked for (a birth date). Values that were read and are not of
// the hinted kind (a `uid_masked` column of masked numbers) outweigh the name.
//
// Memory: per column and JSON path (at most kMaxJsonPaths per column) a count and up to three
// masked samples per rule; nothing grows with the number of rows.
//
// Thread-safety: a TableClassifier is used by one thread; the ClassifierContext is immutable
// and shared. Tested by tests/db/column_classifier_test.cc.
#ifndef TOLMARK_DB_COLUMN_CLASSIFIER_H_
#define TOLMARK_DB_COLUMN_CLASSIFIER_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/column_verdict.h"
#include "db/connection.h"
#include "engines/identifier_catalogue.h"
#include "engines/line_scanner.h"

namespace tolmark::db {

inline constexpr std::size_t kMaxJsonPaths = 64;
inline constexpr std::size_t kMaxSamples = 3;

// What the classifier needs to know of the rule sets, worked out once per scan.
class ClassifierContext {
 public:
  explicit ClassifierContext(const engines::LineScanner& scanner);
  const engines::LineScanner& scanner() const { return scanner_; }
  // The chance that an arbitrary value of the rule's shape passes its check; nullopt for a rule
  // without a check.
  std::optional<double> check_chance(std::size_t set, std::size_t rule) const;
  bool is_aadhaar(std::size_t set, std::size_t rule) const;
  // The display name of a catalogue kind, for name hints.
  const std::string& kind_name(engines::IdentifierKind kind) const;

 private:
  const engines::LineScanner& scanner_;
  engines::IdentifierCatalogue catalogue_;
  std::optional<std::size_t> identifiers_set_;  // index of the "identifiers" set, when chosen
};

class TableClassifier {
 public:
  // `read` lists the indexes (into table.columns) of the columns whose values row() receives,
  // in that order.
  TableClassifier(const ClassifierContext& context, std::string database, const TableInfo& table,
                  std::vector<std::size_t> read);

  void row(const std::vector<std::optional<std::string_view>>& values);
  std::uint64_t rows() const { return rows_; }

  // Every column's verdicts, columns in table order; within a column the whole value first,
  // then JSON paths in byte order, each in rule order, then a name hint.
  std::vector<ColumnVerdict> verdicts() const;

 private:
  struct RuleStats {
    std::uint64_t validated = 0, pattern = 0, rejected = 0;
    std::vector<std::string> samples;           // of validated and pattern values
    std::vector<std::string> rejected_samples;  // of rejected ones
  };
  // Keyed by (rule set index << 32 | rule index): rule order.
  using PathStats = std::map<std::uint64_t, RuleStats>;
  struct ColumnStats {
    std::map<std::string, PathStats> paths;  // "" is the whole value
    std::uint64_t values = 0;                // values that were not NULL
  };

  void scan_value(PathStats& stats, std::string_view value);

  const ClassifierContext& context_;
  std::string database_;
  const TableInfo& table_;
  std::vector<std::size_t> read_;
  std::vector<ColumnStats> columns_;  // parallel to read_
  std::uint64_t rows_ = 0;
  // Per value: the best confidence each rule reached, reused between values.
  std::map<std::uint64_t, std::pair<engines::Confidence, std::string>> value_best_;
};

}  // namespace tolmark::db

#endif  // TOLMARK_DB_COLUMN_CLASSIFIER_H_
