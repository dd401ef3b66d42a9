// The built-in rule sets wrap the engines themselves: each factory builds the engine and takes
// its compiled rules, so the names, patterns and order can never drift from what scan-pii,
// scan-secrets and inspect-sql use. Samples are the engines' own: the personal-data mask, the
// four-character secret redaction, and for SQL the matched text that the verdict prints.
#include "engines/rule_sets.h"

#include <algorithm>
#include <utility>

#include "engines/dpdp_pii_sniffer.h"
#include "engines/secret_catalogue.h"
#include "engines/secret_scanner.h"
#include "engines/sql_interceptor.h"

namespace tolmark::engines {

void RuleSetRegistry::add(std::string name, Factory factory, RuleNames rule_names) {
  for (Entry& entry : entries_) {
    if (entry.name == name) {
      entry.factory = std::move(factory);
      entry.rule_names = std::move(rule_names);
      return;
    }
  }
  entries_.push_back(Entry{std::move(name), std::move(factory), std::move(rule_names)});
}

bool RuleSetRegistry::contains(std::string_view name) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const Entry& entry) { return entry.name == name; });
}

std::vector<std::string> RuleSetRegistry::names() const {
  std::vector<std::string> names;
  for (const Entry& entry : entries_) names.push_back(entry.name);
  return names;
}

std::optional<RuleSet> RuleSetRegistry::make(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.name == name) {
      RuleSet set = entry.factory();
      set.name = entry.name;
      return set;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> RuleSetRegistry::rule_names(std::string_view name) const {
  for (const Entry& entry : entries_) {
    if (entry.name != name) continue;
    if (entry.rule_names) return entry.rule_names();
    std::vector<std::string> names;
    for (const PatternRule& rule : entry.factory().rules) names.push_back(rule.name);
    return names;
  }
  return std::nullopt;
}

RuleSet pii_rule_set() {
  return RuleSet{"pii",
                 DpdpPiiSniffer().rules(),
                 LineReporting::kEveryMatch,
                 [](std::size_t, std::string_view value) { return mask_sample(value); },
                 {},
                 {},
                 {},
                 {}};
}

RuleSet scan_secrets_rule_set() {
  return RuleSet{"secrets",
                 SecretScanner().rules(),
                 LineReporting::kEveryMatch,
                 [](std::size_t, std::string_view value) { return redact_secret(value); },
                 {},
                 {},
                 {},
                 {}};
}

RuleSet sql_rule_set() {
  return RuleSet{"sql",
                 SqlInterceptor().rules(),
                 LineReporting::kFirstRuleOnly,
                 [](std::size_t, std::string_view value) { return std::string(value); },
                 {},
                 {},
                 {},
                 {}};
}

RuleSetRegistry builtin_rule_sets() {
  RuleSetRegistry registry;
  registry.add("identifiers", identifiers_rule_set, identifiers_rule_names);
  registry.add("pii", pii_rule_set);
  registry.add("secrets", secrets_rule_set, secrets_rule_names);
  registry.add("sql", sql_rule_set);
  return registry;
}

}  // namespace tolmark::engines
