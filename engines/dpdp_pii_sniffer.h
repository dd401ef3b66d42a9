// The personal-data sniffer: finds Aadhaar numbers, PAN card numbers, Indian phone numbers and
// e-mail addresses in free text and reports, per category, how often it occurs and one masked
// sample. Immutable after construction; scan is pure and never fails.
#ifndef TOLMARK_ENGINES_DPDP_PII_SNIFFER_H_
#define TOLMARK_ENGINES_DPDP_PII_SNIFFER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engines/pattern_rule.h"

namespace tolmark::engines {

struct PiiFinding {
  std::string category;       // the matching rule's name
  std::string sample;         // the rule's first match, masked
  std::uint64_t occurrences;  // non-overlapping matches of the rule; at least 1
  bool operator==(const PiiFinding&) const = default;
};

// The first n-4 bytes of `match` followed by "****" ("****" alone when n <= 4). Where cutting
// would split a multi-byte character, the cut moves back to that character's start, so the
// sample is valid text and hides at least the last four bytes.
std::string mask_sample(std::string_view match);

class DpdpPiiSniffer {
 public:
  DpdpPiiSniffer();  // compiles the four rules in table order
  // One finding per rule that matches, in rule order.
  std::vector<PiiFinding> scan(std::string_view text) const;

  const std::vector<PatternRule>& rules() const { return rules_; }

 private:
  std::vector<PatternRule> rules_;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_DPDP_PII_SNIFFER_H_
