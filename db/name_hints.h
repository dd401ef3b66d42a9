// What a column's name alone says it holds: `aadhaar`, `uid_num`, `pan_no`, `email`, `mobile`,
// `dob`, ... The name is cut into lower-case words (at anything not a letter or digit, and where
// a lower-case letter meets an upper-case one: `panNumber` is `pan number`), and a hint matches
// whole words, so `company` never hints a PAN.
//
// Pure function; safe from any thread. Tested by tests/db/column_classifier_test.cc.
#ifndef TOLMARK_DB_NAME_HINTS_H_
#define TOLMARK_DB_NAME_HINTS_H_

#include <optional>
#include <string_view>

#include "engines/identifier_catalogue.h"

namespace tolmark::db {

struct NameHint {
  // The catalogue kind the name hints, or none for a hint outside the catalogue (birth dates).
  std::optional<engines::IdentifierKind> kind;
  std::string_view rule_set;  // "identifiers" or "names"
  std::string_view rule;      // the rule's name where it is not a catalogue kind's
};

std::optional<NameHint> name_hint(std::string_view column_name);

}  // namespace tolmark::db

#endif  // TOLMARK_DB_NAME_HINTS_H_
