// Rule sets for bulk scanning: the rule tables of the text engines, named so that a caller can
// choose them ("pii", "secrets", "sql"), together with how each engine reports its matches
// within one line and the sample it prints in place of a match.
//
// A rule set holds exactly the compiled rules of its engine (taken from the engine's rules(),
// never copied from its source), so a bulk scan matches what the engine matches. The registry
// is open: a rule set with validators, or one built from a project file's custom rules, is
// added with add() under its own name, and the bulk scanner treats it like the built-in ones.
//
// Thread-safety: a RuleSet and a RuleSetRegistry are immutable once built and may be shared by
// any number of threads; the sample and judge functions must therefore be pure.
// Tested by tests/engines/line_scanner_test.cc.
#ifndef TOLMARK_ENGINES_RULE_SETS_H_
#define TOLMARK_ENGINES_RULE_SETS_H_

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engines/identifier_catalogue.h"
#include "engines/pattern_rule.h"
#include "engines/rule_mask.h"

namespace tolmark::engines {

// How sure a finding is (Confidence, from the identifier catalogue): pattern-only rule sets
// report kPattern; a rule set with validators reports kValidated or kRejected.

// Which matches of one line a rule set reports.
enum class LineReporting {
  kEveryMatch,         // every non-overlapping match of every rule (the personal-data sniffer)
  kFirstMatchPerRule,  // the leftmost match of each rule (as the secret leak scanner reports)
  kFirstRuleOnly,      // the leftmost match of the first rule that matches (the SQL verdict)
};

// One match that a rule set found itself (see RuleSet::match_line).
struct RuleMatch {
  std::size_t rule_index;
  regex::Match match;
  Confidence confidence;
  Rejection rejection = Rejection::kNone;  // why, when confidence is kRejected
};

struct RuleSet {
  std::string name;                // what --rules calls it, e.g. "pii"
  std::vector<PatternRule> rules;  // in the engine's order, which is the order of findings
  LineReporting reporting = LineReporting::kEveryMatch;
  // The text shown instead of a match of rule `rule_index`; never the whole value.
  std::function<std::string(std::size_t rule_index, std::string_view value)> sample;
  // How sure a match is; unset means Confidence::kPattern for every match.
  std::function<Confidence(std::size_t rule_index, std::string_view value)> judge;
  // Set by a rule set that finds a line's matches itself, across its rules (the identifier
  // catalogue settles overlaps between kinds): its matches in text order, with their
  // confidence. `may_match` rules out the rules whose pattern has no match in the line (the
  // caller knows it from one pass over all rules), so the set need not search for them. When
  // set, `reporting` and `judge` are not used.
  std::function<void(std::string_view line, const RuleMask& may_match, std::vector<RuleMatch>& out)>
      match_line;
  // Redaction: the category tag of each rule (empty: derived from the rule's name) and the
  // canonical form a token is computed from (unset: the value as written).
  std::vector<std::string> labels;
  std::function<std::string(std::size_t rule_index, std::string_view value)> canonical;
};

// Rule sets by name. Names keep the order in which they were added, which is also the order
// in which a bulk scan reports the findings of one line.
class RuleSetRegistry {
 public:
  using Factory = std::function<RuleSet()>;
  // The names of the rules a factory's set holds, in its order, without compiling them.
  using RuleNames = std::function<std::vector<std::string>()>;

  // Adds or replaces the factory registered under `name`. `rule_names`, when given, answers
  // rule_names() without building the set: a large catalogue takes milliseconds to compile,
  // and the project file only checks the names it refers to.
  void add(std::string name, Factory factory, RuleNames rule_names = {});
  bool contains(std::string_view name) const;
  std::vector<std::string> names() const;
  // Builds the named rule set; nullopt for a name that was never added.
  std::optional<RuleSet> make(std::string_view name) const;
  // The names of the named set's rules, in order; nullopt for a name that was never added.
  std::optional<std::vector<std::string>> rule_names(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    Factory factory;
    RuleNames rule_names;
  };
  std::vector<Entry> entries_;
};

// The identifier catalogue as "identifiers", the personal-data sniffer's rules as "pii", the
// secrets catalogue (whose first six rows are the secret leak scanner's rules) as "secrets" and
// the SQL injection interceptor's as "sql", in that order.
RuleSetRegistry builtin_rule_sets();

// The three built-in sets one by one, for callers that need a single one.
RuleSet identifiers_rule_set();
RuleSet pii_rule_set();
RuleSet secrets_rule_set();
// The rule names of the two catalogues' sets, from their tables.
std::vector<std::string> identifiers_rule_names();
std::vector<std::string> secrets_rule_names();
// Only the secret leak scanner's six rules, every match of each, named "secrets": the rule set
// `secrets` was before the catalogue, kept for side-by-side measurements.
RuleSet scan_secrets_rule_set();
RuleSet sql_rule_set();

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_RULE_SETS_H_
