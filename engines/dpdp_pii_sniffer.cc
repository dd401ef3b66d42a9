// The personal-data sniffer. Each of the four rules makes one pass over the whole text
// (find_all: left to right, non-overlapping); a rule that matches contributes one finding with
// its match count and its first match, masked. The rule table below is the product's contract:
// names and pattern sources are reported and matched exactly as written.
//
// Masking keeps the sample valid UTF-8: only the phone rule can end in multi-byte digits
// (Devanagari, for instance), and there the cut moves back to the start of the character it
// would split, hiding a little more rather than emitting half a character.
//
// Thread-safety: immutable after construction; scan may run on any number of threads at once.
// Tested by tests/engines/dpdp_pii_sniffer_test.cc.
#include "engines/dpdp_pii_sniffer.h"

#include <cstddef>
#include <optional>

#include "base/utf8.h"

namespace tolmark::engines {
namespace {

constexpr RuleSource kPiiRules[] = {
    {"Indian Aadhaar UIDAI Number", R"(\b[2-9]{1}[0-9]{3}[-\s]?[0-9]{4}[-\s]?[0-9]{4}\b)"},
    {"Indian Income Tax PAN Card", R"(\b[A-Z]{5}[0-9]{4}[A-Z]{1}\b)"},
    {"Indian Phone / Mobile Number", R"(\b(\+91[-\s]?)?[6-9]\d{9}\b)"},
    {"Customer Personal Email", R"(\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}\b)"},
};

constexpr std::string_view kMask = "****";
constexpr std::size_t kHiddenBytes = 4;
// A UTF-8 character has at most three continuation bytes after its lead byte.
constexpr int kMaxContinuationBytes = 3;

}  // namespace

std::string mask_sample(std::string_view match) {
  if (match.size() <= kHiddenBytes) return std::string(kMask);
  std::size_t cut = match.size() - kHiddenBytes;
  // Back up to the lead byte of the character the cut falls inside. Bounded, so malformed
  // input (a run of stray continuation bytes) cannot make this walk the whole match.
  for (int step = 0;
       step < kMaxContinuationBytes && cut > 0 && base::is_utf8_continuation(match[cut]); ++step) {
    --cut;
  }
  std::string sample;
  sample.reserve(cut + kMask.size());
  sample.append(match.substr(0, cut));
  sample.append(kMask);
  return sample;
}

DpdpPiiSniffer::DpdpPiiSniffer() : rules_(compile_rules(kPiiRules)) {}

std::vector<PiiFinding> DpdpPiiSniffer::scan(std::string_view text) const {
  std::vector<PiiFinding> findings;
  for (const PatternRule& rule : rules_) {
    std::uint64_t occurrences = 0;
    std::optional<regex::Match> first;
    for (const regex::Match& match : rule.pattern.find_all(text)) {
      if (occurrences == 0) first = match;
      ++occurrences;
    }
    if (occurrences == 0) continue;
    findings.push_back(
        PiiFinding{rule.name, mask_sample(text.substr(first->begin, first->size())), occurrences});
  }
  return findings;
}

}  // namespace tolmark::engines
