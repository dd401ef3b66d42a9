// One verdict per column (or JSON path inside a column) and kind of personal data: what a
// database scan reports. Plain data without dependencies, so that printers may take it in any
// build (the Windows program has no database support but shares the printers).
#ifndef TOLMARK_DB_COLUMN_VERDICT_H_
#define TOLMARK_DB_COLUMN_VERDICT_H_

#include <cstdint>
#include <string>
#include <vector>

namespace tolmark::db {

enum class ColumnConfidence {
  kValidated,  // the values pass the kind's check
  kPattern,    // the values have the kind's shape; the kind has no check
  kName,       // only the column's name says so (e.g. `pan_no`); no value matched
  kRejected,   // the values have the shape but are not the kind (see `reason`)
};

// "validated", "pattern", "name" or "rejected". Inline, so that the printers of a build without
// the database library (the Windows program) have it too.
inline const char* column_confidence_name(ColumnConfidence confidence) {
  switch (confidence) {
    case ColumnConfidence::kValidated:
      return "validated";
    case ColumnConfidence::kPattern:
      return "pattern";
    case ColumnConfidence::kName:
      return "name";
    case ColumnConfidence::kRejected:
      return "rejected";
  }
  return "pattern";
}

struct ColumnVerdict {
  std::string database;  // the address without its password
  std::string schema;    // empty where the engine has none to show (SQLite, MariaDB)
  std::string table;
  std::string column;
  std::string json_path;  // "$.contact.pan" for a JSON leaf; empty for the whole value
  std::string rule_set;
  std::string rule;
  ColumnConfidence confidence = ColumnConfidence::kPattern;
  std::string reason;         // why a rejected verdict was rejected
  std::uint64_t sampled = 0;  // rows read
  std::uint64_t matched = 0;  // rows whose value is of the kind (for kRejected: had its shape)
  double share = 0;           // matched / sampled
  std::vector<std::string> samples;  // up to three, masked; never a whole value
  // A column of full, validated Aadhaar numbers: UIDAI allows them only in an Aadhaar Data Vault.
  bool outside_vault = false;
};

}  // namespace tolmark::db

#endif  // TOLMARK_DB_COLUMN_VERDICT_H_
