// Findings of the bulk scanner on their way to Python, made cheap per finding: on text dense
// with findings, making Python objects costs more than finding them.
//
// - FoundBatch gathers findings without the interpreter lock, compactly: indexes for the names,
//   every sample in one buffer, no Python object. A scan hands it over every few thousand
//   findings, so it stays small and warm instead of growing with the input.
// - FindingNames holds one str per rule-set name, rule name and confidence, made once per
//   scanner and shared by every finding that names them.
// - FindingList turns batches into instances of the package's Finding class (registered once by
//   register_finding_type). Finding is a frozen dataclass with slots; its instances are filled
//   slot by slot, as its members' descriptors would, rather than through its Python __init__,
//   which costs several times more than the rest of a finding.
// - FindingColumns turns batches into one column per member, as tolmark.dask builds its frames:
//   lists for the texts, the integers as packed native int64 (bytes) for numpy to read as they
//   are, so a finding there makes no Python object but its sample.
#ifndef TOLMARK_PYTHON_FINDING_OUTPUT_H_
#define TOLMARK_PYTHON_FINDING_OUTPUT_H_

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engines/line_scanner.h"

namespace tolmark::python {

class FoundBatch {
 public:
  // Hand the batch over once it holds this many findings.
  static constexpr std::size_t kFull = 4096;

  struct Found {
    std::uint32_t rule_set;
    std::uint32_t rule;
    engines::Confidence confidence;
    std::uint64_t line;
    std::uint64_t column;
    std::uint64_t offset;
    std::size_t sample_end;  // in samples(); the sample starts where the previous one ended
    std::uint64_t text;      // which text of a scan of several (FindingColumns' text column)
    engines::Rejection rejection;
  };

  // `fingerprint` is empty without a fingerprint key.
  void add(const engines::ScanFinding& finding, std::string fingerprint, std::uint64_t text = 0);
  std::size_t size() const { return found_.size(); }
  bool full() const { return found_.size() >= kFull; }
  void clear();

  const Found& operator[](std::size_t i) const { return found_[i]; }
  std::string_view sample(std::size_t i) const;
  // Empty when scanned without a fingerprint key.
  const std::string& fingerprint(std::size_t i) const { return fingerprints_[i]; }

 private:
  std::vector<Found> found_;
  std::string samples_;
  std::vector<std::string> fingerprints_;  // one per finding
};

class FindingNames {
 public:
  // Needs the interpreter lock, as does every use of the objects.
  explicit FindingNames(const std::vector<engines::RuleSet>& sets);

  PyObject* rule_set(std::size_t set) const { return sets_[set].ptr(); }
  PyObject* rule(std::size_t set, std::size_t rule) const { return rules_[set][rule].ptr(); }
  PyObject* confidence(engines::Confidence confidence) const;
  // None for kNone.
  PyObject* rejection(engines::Rejection rejection) const;

 private:
  std::vector<pybind11::object> sets_;
  std::vector<std::vector<pybind11::object>> rules_;
  std::vector<pybind11::object> confidences_;  // by Confidence's value
  std::vector<pybind11::object> rejections_;   // by Rejection's value
};

// Makes `type` (tolmark.Finding) what FindingList builds. Its fields, in order: rule_set, rule,
// line, column, offset, sample, confidence, fingerprint, rejection. TypeError for a type that is
// not a class with those fields.
void register_finding_type(pybind11::handle type);

class FindingList {
 public:
  explicit FindingList(const FindingNames& names);
  // Needs the interpreter lock.
  void take(const FoundBatch& batch);
  pybind11::list result() { return std::move(list_); }

 private:
  const FindingNames& names_;
  pybind11::list list_;
};

class FindingColumns {
 public:
  // `keyed`: the scan gives fingerprints.
  FindingColumns(const FindingNames& names, bool keyed);
  // Needs the interpreter lock.
  void take(const FoundBatch& batch);
  // (rule_set, rule, line, column, offset, sample, confidence, fingerprint, rejection, text):
  // lists, but line, column, offset and text (which text of several each finding is in) as
  // bytes of native int64; fingerprint None without a key; a rejection None unless rejected.
  pybind11::tuple result();

 private:
  const FindingNames& names_;
  pybind11::list rule_sets_, rules_, samples_, confidences_, fingerprints_, rejections_;
  std::vector<std::int64_t> lines_, columns_, offsets_, texts_;
  bool keyed_;
};

}  // namespace tolmark::python

#endif  // TOLMARK_PYTHON_FINDING_OUTPUT_H_
