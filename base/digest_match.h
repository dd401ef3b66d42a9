// Comparison of an expected digest text with a computed one, where the time taken must not
// tell how long a common prefix is: every byte is looked at whatever the outcome, so an
// attacker who can time the check learns nothing about the digest it guards.
// Thread-safe: a pure function. Tested by tests/base/digest_match_test.cc.
#ifndef TOLMARK_BASE_DIGEST_MATCH_H_
#define TOLMARK_BASE_DIGEST_MATCH_H_

#include <string_view>

namespace tolmark::base {

// Same length, and equal byte for byte once ASCII letters A-Z are mapped to a-z. Takes the
// same time for every pair of texts of the given lengths.
bool digest_text_matches(std::string_view expected, std::string_view computed);

}  // namespace tolmark::base

#endif  // TOLMARK_BASE_DIGEST_MATCH_H_
