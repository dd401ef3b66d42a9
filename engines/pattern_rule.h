// A named pattern rule: a display name and its compiled pattern. The rule-based engines
// (personal data, secrets, SQL injection) hold an ordered list of these, built once in their
// constructors from fixed tables; the list order decides the order of findings or which rule
// wins. Immutable after construction, so it may be shared across threads.
#ifndef TOLMARK_ENGINES_PATTERN_RULE_H_
#define TOLMARK_ENGINES_PATTERN_RULE_H_

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "regex/regex.h"

namespace tolmark::engines {

struct PatternRule {
  std::string name;      // reported verbatim in findings and verdicts
  regex::Regex pattern;  // what the rule looks for
};

struct RuleSource {
  std::string_view name;
  std::string_view pattern;
};

// Compiles each (name, pattern) pair in order. A pattern that fails to compile is left out
// and the others keep their relative order.
template <std::size_t N>
std::vector<PatternRule> compile_rules(const RuleSource (&table)[N]) {
  std::vector<PatternRule> rules;
  rules.reserve(N);
  for (const RuleSource& source : table) {
    if (auto compiled = regex::Regex::compile(source.pattern)) {
      rules.push_back(PatternRule{std::string(source.name), std::move(*compiled)});
    }
  }
  return rules;
}

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_PATTERN_RULE_H_
