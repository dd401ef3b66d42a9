// The string and number leaves of a JSON document, each with its path ("$.contact.pan",
// "$.phones[*]": array positions are written [*], so that every element of an array counts
// towards one path). Parsed as a stream of events (nlohmann's SAX interface), so a deeply
// nested or huge document costs no recursion and no tree; paths deeper than kMaxJsonDepth are
// cut to their first kMaxJsonDepth steps.
//
// Pure function; safe from any thread. Tested by tests/db/column_classifier_test.cc and fuzzed
// by tests/db/fuzz/json_leaves_fuzzer.cc.
#ifndef TOLMARK_DB_JSON_LEAVES_H_
#define TOLMARK_DB_JSON_LEAVES_H_

#include <cstddef>
#include <functional>
#include <string_view>

namespace tolmark::db {

inline constexpr std::size_t kMaxJsonDepth = 16;

using JsonLeafVisitor = std::function<void(std::string_view path, std::string_view value)>;

// False when `document` is not a JSON object or array (nothing is visited then, even if a
// prefix parsed).
bool for_each_json_leaf(std::string_view document, const JsonLeafVisitor& visit);

}  // namespace tolmark::db

#endif  // TOLMARK_DB_JSON_LEAVES_H_
