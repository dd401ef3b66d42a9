// The secrets catalogue as the rule set "secrets" of bulk scanning. The catalogue settles a
// line's matches itself (overlaps in table order, each match cut down to its secret and judged),
// so the set reports through match_line; its rules carry the rows' names and patterns for the
// printers and for the one-pass automaton. The sample is the secret redaction (four characters
// and "****"), never the whole value.
#include <memory>

#include "engines/rule_sets.h"
#include "engines/secret_catalogue.h"
#include "engines/secret_scanner.h"

namespace tolmark::engines {

RuleSet secrets_rule_set() {
  auto catalogue = std::make_shared<const SecretCatalogue>();
  RuleSet set;
  set.name = "secrets";
  for (std::size_t i = 0; i < catalogue->size(); ++i) {
    set.rules.push_back(PatternRule{std::string(catalogue->row(i).name), catalogue->pattern(i)});
  }
  set.reporting = LineReporting::kEveryMatch;
  set.sample = [](std::size_t, std::string_view value) { return redact_secret(value); };
  set.match_line = [catalogue](std::string_view line, const RuleMask& may_match,
                               std::vector<RuleMatch>& out) {
    std::vector<SecretMatch> matches;
    catalogue->scan(line, may_match, matches);
    for (const SecretMatch& m : matches) {
      out.push_back(RuleMatch{m.row, regex::Match{m.begin, m.end}, m.confidence, m.rejection});
    }
  };
  return set;
}

std::vector<std::string> secrets_rule_names() {
  std::vector<std::string> names;
  for (const SecretRow& row : secret_rows()) names.emplace_back(row.name);
  return names;
}

}  // namespace tolmark::engines
