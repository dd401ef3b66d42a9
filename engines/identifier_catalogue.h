// The identifier catalogue: Indian personal identifiers, each kind a pattern (what it looks
// like) and, where its issuer publishes one, a check (what makes it real). A finding carries
// the confidence of that check: validated (the check passed), pattern (the kind has no check)
// or rejected (the pattern matched but the check failed, or the check passed but what surrounds
// the value says it is a number of another kind; see Rejection; callers normally drop these).
//
// Findings of one scan never overlap: validated and pattern findings beat rejected ones, then
// the longer value wins, then validated beats pattern, then a kind whose context words (such as
// "VID") stand just before the value, then table order. The one exception: a number that is a
// valid card and a valid Virtual ID, with no word before it naming either, is reported as both.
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

// Why a finding is rejected. The first reasons say the value fails its kind's own check or
// shape; the others say its check passed but what surrounds it makes it a number of another
// kind, so it is not reported by default and yet redacted (see masked_by_redaction).
enum class Rejection {
  kNone,                  // not rejected
  kCheckFailed,           // the kind's check failed
  kUnknownHandle,         // a UPI address whose handle names no payment service provider
  kUnknownStateCode,      // a vehicle registration or driving licence of no state or UT code
  kTransactionReference,  // the check passed by chance: the text names a payment reference
  kDateTime,              // the check passed by chance: the digits read as a date and time
  kInsideToken,           // part of a URL, a version or a hexadecimal token (see the .cc)
  kCommitHash,            // a run of digits that the word before names a commit ("merge 7328...")
  kChanceRate,            // the check passed by chance: the input's candidates pass at chance rate
  kInsideLongerNumber,    // carved out of a longer run of digit groups that no values split
  kNotInCapitals,         // a lower-case code with no check digit read as another name (.cc)
};

// Every reason but kNone, in declaration order.
inline constexpr Rejection kRejections[] = {
    Rejection::kCheckFailed,          Rejection::kUnknownHandle, Rejection::kUnknownStateCode,
    Rejection::kTransactionReference, Rejection::kDateTime,      Rejection::kInsideToken,
    Rejection::kCommitHash,           Rejection::kChanceRate,    Rejection::kInsideLongerNumber,
    Rejection::kNotInCapitals,
};

// "", "check failed", "unknown handle", "unknown state code", "transaction reference",
// "date and time", "inside a token", "commit hash", "chance rate", "inside a longer number" or
// "not in capitals".
std::string_view rejection_name(Rejection rejection);

// Whether redaction replaces a finding: every one whose value passes its own check, whatever its
// context says (context lowers what is reported, never what is redacted), so no valid number is
// left in the clear. Only a failed check or shape (kCheckFailed, kUnknownHandle,
// kUnknownStateCode) keeps a rejected finding out.
bool masked_by_redaction(Confidence confidence, Rejection rejection);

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
  kVehicleRegistration,
  kDrivingLicence,
};

// How a matched value is written in the canonical form that tokens are computed from, so the
// same identifier gives the same token however it was spaced or cased.
enum class CanonicalForm {
  kWithoutSeparators,  // spaces and hyphens dropped: "2345 6789 0123" -> "234567890123"
  kNationalNumber,     // a "+91" prefix and its separator, or a trunk "0", dropped
  kLowerCase,          // ASCII letters lower-cased (addresses)
  kUpperCase,          // ASCII letters upper-cased (PAN, GSTIN, passport, EPIC in any case)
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
  // The entries' names in order, from the table, without compiling a pattern.
  static std::vector<std::string> entry_names();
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
