// What a report is about: locations and the kinds of personal data found at each. A location
// has a kind (a file, a database column, a commit) and a name, the way the other formats print
// it (a path; "ADDRESS schema.table.column"; a commit id), so that a new kind of input plugs in
// as one more kind. One row per (location, rule set, rule) holds the counts by confidence and
// up to three masked samples, never a whole value.
//
// Thread-safety: plain data. Tested by tests/report/inventory_test.cc.
#ifndef TOLMARK_REPORT_LOCATION_H_
#define TOLMARK_REPORT_LOCATION_H_

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolmark::report {

enum class LocationKind { kFile, kColumn, kCommit };

// "file", "column", "commit".
std::string_view location_kind_name(LocationKind kind);
std::optional<LocationKind> parse_location_kind(std::string_view name);

// How sure the row is, most sure first; the order indexes LocationRow::counts.
enum class RowConfidence { kValidated, kPattern, kName, kLow, kPlaceholder, kRejected };
inline constexpr std::size_t kRowConfidences = 6;
std::string_view row_confidence_name(RowConfidence confidence);
std::optional<RowConfidence> parse_row_confidence(std::string_view name);

struct LocationKey {
  LocationKind kind = LocationKind::kFile;
  std::string location;
  std::string rule_set;
  std::string rule;
  bool operator==(const LocationKey&) const = default;
};

struct LocationRow {
  LocationKey key;
  std::array<std::uint64_t, kRowConfidences> counts{};  // findings (or matched rows) by confidence
  std::array<bool, kRowConfidences> seen{};  // a verdict "name" counts no rows but is seen
  std::vector<std::string> samples;          // up to kMaxSamples, already masked
  bool outside_vault = false;  // full Aadhaar numbers outside a vault (database columns)
  static constexpr std::size_t kMaxSamples = 3;

  std::uint64_t total() const;
  // The surest confidence seen (kPattern when there is none).
  RowConfidence confidence() const;
};

// Rows in the order their first finding came; one per key.
class FindingsTable {
 public:
  LocationRow& row(const LocationKey& key);
  void add_sample(LocationRow& row, std::string_view sample);
  // Counts `count` findings (or matched rows) of `confidence` in `row`.
  static void add(LocationRow& row, RowConfidence confidence, std::uint64_t count);
  const std::vector<LocationRow>& rows() const { return rows_; }

 private:
  std::vector<LocationRow> rows_;
  std::vector<std::size_t> index_;  // open-addressed hash of rows_ positions, +1 (0 = empty)
  void grow();
};

std::size_t hash_key(const LocationKey& key);

}  // namespace tolmark::report

#endif  // TOLMARK_REPORT_LOCATION_H_
