/*
 * Names location kinds and confidences as text, parses those names back, and keeps the
 * FindingsTable, which hands out one LocationRow per key in the order keys first arrive. The
 * table's index_ is a linearly probed hash over positions in rows_. Its size is always a power of
 * two and is kept at least twice the row count.
 */
#include "report/location.h"

#include <functional>

namespace tolmark::report {

std::string_view location_kind_name(LocationKind kind) {
  switch (kind) {
    case LocationKind::kFile:
      return "file";
    case LocationKind::kColumn:
      return "column";
    case LocationKind::kCommit:
      return "commit";
  }
  // Reached only for a value outside the enumerators, which is then named "file".
  return "file";
}

// A linear search over the names, so parsing accepts exactly the strings location_kind_name
// returns, with case mattering.
std::optional<LocationKind> parse_location_kind(std::string_view name) {
  for (LocationKind kind : {LocationKind::kFile, LocationKind::kColumn, LocationKind::kCommit}) {
    if (location_kind_name(kind) == name) return kind;
  }
  return std::nullopt;
}

std::string_view row_confidence_name(RowConfidence confidence) {
  switch (confidence) {
    case RowConfidence::kValidated:
      return "validated";
    case RowConfidence::kPattern:
      return "pattern";
    case RowConfidence::kName:
      return "name";
    case RowConfidence::kLow:
      return "low";
    case RowConfidence::kPlaceholder:
      return "placeholder";
    case RowConfidence::kRejected:
      return "rejected";
  }
  return "pattern";
}

std::optional<RowConfidence> parse_row_confidence(std::string_view name) {
  for (RowConfidence confidence :
       {RowConfidence::kValidated, RowConfidence::kPattern, RowConfidence::kName,
        RowConfidence::kLow, RowConfidence::kPlaceholder, RowConfidence::kRejected}) {
    if (row_confidence_name(confidence) == name) return confidence;
  }
  return std::nullopt;
}

std::uint64_t LocationRow::total() const {
  std::uint64_t sum = 0;
  for (std::uint64_t count : counts) sum += count;
  return sum;
}

// Returns the first index set in seen, since the enumerators run from most sure to least sure:
// with seen set only for kName and kLow the result is kName.
RowConfidence LocationRow::confidence() const {
  for (std::size_t i = 0; i < seen.size(); ++i) {
    if (seen[i]) return static_cast<RowConfidence>(i);
  }
  return RowConfidence::kPattern;
}

std::size_t hash_key(const LocationKey& key) {
  const std::hash<std::string_view> hash;
  std::size_t h = static_cast<std::size_t>(key.kind);
  for (std::string_view part : {std::string_view(key.location), std::string_view(key.rule_set),
                                std::string_view(key.rule)}) {
    h = h * 1000003u ^ hash(part);
  }
  return h;
}

LocationRow& FindingsTable::row(const LocationKey& key) {
  // Grows before inserting so the table stays at most half full and every probe reaches an empty
  // slot. The first call makes 64 slots; at 32 rows (32+1)*2 = 66 > 64, so the table doubles to
  // 128. Appending to rows_ can move its elements, so a reference from an earlier call is invalid
  // once a later call adds a row.
  if ((rows_.size() + 1) * 2 > index_.size()) grow();
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = hash_key(key) & mask;; slot = (slot + 1) & mask) {
    if (index_[slot] == 0) {
      rows_.push_back(LocationRow{key, {}, {}, {}, false});
      index_[slot] = rows_.size();
      return rows_.back();
    }
    if (rows_[index_[slot] - 1].key == key) return rows_[index_[slot] - 1];
  }
}

void FindingsTable::add_sample(LocationRow& row, std::string_view sample) {
  // Empty samples, repeats and samples beyond kMaxSamples are dropped; the kept samples stay in
  // arrival order.
  if (sample.empty() || row.samples.size() >= LocationRow::kMaxSamples) return;
  for (const std::string& kept : row.samples) {
    if (kept == sample) return;
  }
  row.samples.emplace_back(sample);
}

void FindingsTable::add(LocationRow& row, RowConfidence confidence, std::uint64_t count) {
  const auto i = static_cast<std::size_t>(confidence);
  row.counts[i] += count;
  // seen is set even for a count of 0, so a confidence can be reported with no findings counted.
  row.seen[i] = true;
}

void FindingsTable::grow() {
  // Every slot is rebuilt from rows_ after the resize; rows_ itself keeps its order.
  index_.assign(index_.empty() ? 64 : index_.size() * 2, 0);
  const std::size_t mask = index_.size() - 1;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    std::size_t slot = hash_key(rows_[i].key) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = i + 1;
  }
}

}  // namespace tolmark::report
