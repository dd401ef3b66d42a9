// The identifier catalogue as the rule set "identifiers" of bulk scanning. The catalogue finds a
// line's values itself (its overlaps are settled across kinds, and what surrounds a number
// decides whether it is one), so the set reports through match_line; its rules carry the
// catalogue's names and patterns for the printers. The sample is the value in the last4 form
// of redaction ("XXXX XXXX 0123"), never the whole value.
#include <memory>

#include "engines/identifier_catalogue.h"
#include "engines/redaction.h"
#include "engines/rule_sets.h"

namespace tolmark::engines {

RuleSet identifiers_rule_set() {
  auto catalogue = std::make_shared<const IdentifierCatalogue>();
  RuleSet set;
  set.name = "identifiers";
  for (const IdentifierEntry& entry : catalogue->entries()) {
    set.rules.push_back(PatternRule{entry.name, entry.pattern});
    set.labels.push_back(entry.label);
  }
  set.reporting = LineReporting::kEveryMatch;
  // PAN, GSTIN, passport and EPIC may be written in lower case; their sample shows them as
  // issued, upper-cased.
  set.sample = [catalogue](std::size_t rule_index, std::string_view value) {
    const bool raise = rule_index < catalogue->entries().size() &&
                       catalogue->entries()[rule_index].canonical_form == CanonicalForm::kUpperCase;
    const std::string shown =
        raise ? canonical_value(value, CanonicalForm::kUpperCase) : std::string(value);
    return redacted_value(shown, RedactionTarget{}, RedactionStyle::kLast4, {});
  };
  set.match_line = [catalogue](std::string_view line, const RuleMask& may_match,
                               std::vector<RuleMatch>& out) {
    for (const IdentifierFinding& f : catalogue->scan(line, 0, may_match.word(0))) {
      out.push_back(RuleMatch{f.entry, regex::Match{f.begin, f.end}, f.confidence, f.rejection});
    }
  };
  set.canonical = [catalogue](std::size_t rule_index, std::string_view value) {
    return canonical_value(value, catalogue->entries()[rule_index].canonical_form);
  };
  return set;
}

std::vector<std::string> identifiers_rule_names() { return IdentifierCatalogue::entry_names(); }

}  // namespace tolmark::engines
