// The secrets catalogue: a few hundred kinds of credential, each a row written from its
// issuer's documented token format (prefix, alphabet, length, embedded checksum), searched in
// one pass of the bulk scanner's automaton as the rule set "secrets". The first six rows are
// the secret leak scanner's own rules, names and patterns unchanged, so fingerprints and
// baselines made with them stay valid; `brisvane-tolmark scan-secrets` keeps using only those.
//
// A row carries its name, pattern, keywords (lower-case; every match holds one of them, so a
// line without any is not searched for the row), the check that can validate a match, its
// confidence when nothing is checked, which part of the match is the secret, the entropy a
// generic row's value needs, and a true and a false sample that tests/engines run.
//
// Confidence of a finding: validated when the row's check passes; otherwise the row's own
// (pattern for a documented token shape, low for a generic assignment); placeholder when the
// value reads like a documentation example (hidden unless asked for); rejected when a generic
// value's Shannon entropy is under its row's threshold or a check rules the match out.
//
// Overlaps: a line's matches are settled in table order: a match is kept unless it overlaps a
// match of an earlier row that was kept (the six rules first, then issuers' formats, then the
// generic rows). So a GitHub token assigned to `token = ...` is one GitHub finding.
//
// Thread-safety: immutable after construction; scan may run on any number of threads at once.
#ifndef TOLMARK_ENGINES_SECRET_CATALOGUE_H_
#define TOLMARK_ENGINES_SECRET_CATALOGUE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engines/identifier_catalogue.h"
#include "engines/rule_mask.h"
#include "engines/secret_checks.h"
#include "regex/regex.h"

namespace tolmark::engines {

// Which part of a match is the secret (what is sampled, fingerprinted and redacted).
enum class SecretValue {
  kWholeMatch,
  kAssignedValue,  // after the first '=' or ':' (and "=>", ":="), blanks and one quote
  kUrlPassword,    // scheme://user:PASSWORD@host
  kElementText,    // <password>TEXT</password>
  kLastWord,       // after the last blank: "Authorization: Bearer TOKEN"
};

struct SecretRow {
  std::string_view family;  // e.g. "cloud"; filled in by secret_rows()
  std::string_view name;
  std::string_view pattern;
  std::string_view keywords;  // comma-separated, lower-case
  SecretCheck check;
  Confidence confidence;  // kPattern or kLow
  SecretValue value;
  double min_entropy;  // bits per byte a value needs (0: none); under it: rejected
  std::string_view true_sample;
  std::string_view false_sample;
};

// Every row in table order, families one after another.
std::span<const SecretRow> secret_rows();

struct SecretMatch {
  std::size_t row;
  std::size_t begin;  // the secret's byte offsets in the line: [begin, end)
  std::size_t end;
  Confidence confidence;
  Rejection rejection = Rejection::kNone;
};

class SecretCatalogue {
 public:
  SecretCatalogue();  // compiles every row

  std::size_t size() const { return patterns_.size(); }
  const SecretRow& row(std::size_t i) const { return secret_rows()[i]; }
  const regex::Regex& pattern(std::size_t i) const { return patterns_[i]; }

  // The settled matches of one line, row by row and left to right within a row, rejected
  // and placeholder ones included. The rows `may_match` rules out have no match in the line,
  // so they are not searched.
  void scan(std::string_view line, const RuleMask& may_match, std::vector<SecretMatch>& out) const;

 private:
  std::vector<regex::Regex> patterns_;
  std::vector<std::vector<std::string>> keywords_;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_SECRET_CATALOGUE_H_
