// The identifier catalogue: Indian personal identifiers, each kind a pattern (what it looks
// like) and, where its issuer publishes one, a check (what makes it real). A finding carries
// the confidence of that check: validated (the check passed), pattern (the kind has no check)
// or rejected (the pattern matched but the check failed, or the check passed on a run of digits
// that its line names a transaction reference; callers normally drop these).
//
// Findings of one scan never overlap: validated and pattern findings beat rejected ones, then
// the longer value wins, then validated beats pattern, then a kind whose context words (such as
// "VID") stand just before the value, then table order.
//
// Thread-safety: immutable after construction; scan may run on any number of threads at once.
#ifndef TOLMARK_ENGINES_IDENTIFIER_CATALOGUE_H_
#define TOLMARK_ENGINES_IDENTIFIER_CATALOGUE_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex.h"

namespace tolmark::engines {

// kLow and kPlaceholder come from the secrets catalogue: a generic rule's value with enough
// entropy, and a value that reads like a documentation example. New values go at the end: the
// numbers index per-confidence tables.
enum class Confidence { kValidated, kPattern, kRejected, kLow, kPlaceholder };

// "validated", "pattern", "rejected", "low" or "placeholder".
std::string_view confidence_name(Confidence confidence);

// Why a finding is rejected.
enum class Rejection {
  kNone,                  // not rejected
  kCheckFailed,           // the kind's check failed
  kTransactionReference,  // the check passed by chance: the text names a payment reference
};

// "", "check failed" or "transaction reference".
std::string_view rejection_name(Rejection rejection);

enum class IdentifierKind {
  kAadhaar,
  kPaymentCard,
  kAadhaarVirtualId,
  kPan,
  kGstin,
  kIfsc,
  kPassport,
  kEpic,
  kUpi,
  kMobile,
  kEmail,
};

// How a matched value is written in the canonical form that tokens are computed from, so the
// same identifier gives the same token however it was spaced or cased.
enum class CanonicalForm {
  kWithoutSeparators,  // spaces and hyphens dropped: "2345 6789 0123" -> "234567890123"
  kNationalNumber,     // a "+91" prefix and its separator dropped
  kLowerCase,          // ASCII letters lower-cased (addresses)
  kAsWritten,
};

struct IdentifierEntry {
  IdentifierKind kind;
  std::string name;   // display name, e.g. "Aadhaar Number"
  std::string label;  // upper-case category tag, e.g. "AADHAAR"
  regex::Regex pattern;
  bool (*check)(std::string_view value);  // nullptr when the kind has no check
  CanonicalForm canonical_form;
};

struct IdentifierFinding {
  std::size_t entry;  // index into IdentifierCatalogue::entries()
  std::size_t begin;  // byte offsets into the scanned text: [begin, end)
  std::size_t end;
  Confidence confidence;
  Rejection rejection = Rejection::kNone;  // kNone unless confidence is kRejected
  bool operator==(const IdentifierFinding&) const = default;
};

class IdentifierCatalogue {
 public:
  IdentifierCatalogue();  // compiles every entry's pattern

  // Findings that begin at or after byte `start` of `text`, in text order, without overlaps,
  // rejected ones included. Bytes before `start` are context only (word boundaries, whether a
  // number continues). Never fails.
  // Bit i of `may_match` clear says that entry i's pattern has no match in `text` from
  // `start` (a caller that searched all patterns in one pass knows it): it is not searched.
  std::vector<IdentifierFinding> scan(std::string_view text, std::size_t start = 0,
                                      std::uint64_t may_match = ~std::uint64_t{0}) const;

  const std::vector<IdentifierEntry>& entries() const { return entries_; }
  const IdentifierEntry& entry(const IdentifierFinding& finding) const {
    return entries_[finding.entry];
  }

 private:
  std::vector<IdentifierEntry> entries_;
};

// `value` written in `form`.
std::string canonical_value(std::string_view value, CanonicalForm form);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_IDENTIFIER_CATALOGUE_H_
