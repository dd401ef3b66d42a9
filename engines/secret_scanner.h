// The secret leak scanner: looks through code line by line for cloud access key IDs, vendor
// API tokens and private-key begin lines. Immutable after construction; scan is pure.
#ifndef TOLMARK_ENGINES_SECRET_SCANNER_H_
#define TOLMARK_ENGINES_SECRET_SCANNER_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engines/pattern_rule.h"

namespace tolmark::engines {

struct SecretFinding {
  std::string secret_type;    // the matching rule's name
  std::string matched_text;   // the rule's leftmost match in the line, verbatim
  std::uint64_t line_number;  // 1 for the first line
  bool operator==(const SecretFinding&) const = default;
};

class SecretScanner {
 public:
  SecretScanner();  // compiles the six rules in table order
  // Findings ordered by line, then by rule; at most one per rule per line.
  std::vector<SecretFinding> scan(std::string_view code) const;

  const std::vector<PatternRule>& rules() const { return rules_; }

 private:
  std::vector<PatternRule> rules_;
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_SECRET_SCANNER_H_
