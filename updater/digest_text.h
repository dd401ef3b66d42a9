// The one rule by which a record's digest text matches a computed hex digest, used by both the
// download's check and the swap's re-check: white space (the Unicode White_Space set) around
// the text is ignored, then both must have the same length and be equal byte for byte once ASCII
// letters A-Z are mapped to a-z. With one rule a record can never pass one check and fail the
// other (which would download it again at every start). The signature still covers the text
// exactly as received. Tested by tests/updater/digest_text_test.cc.
#ifndef TOLMARK_UPDATER_DIGEST_TEXT_H_
#define TOLMARK_UPDATER_DIGEST_TEXT_H_

#include <string_view>

namespace tolmark::updater {

bool digest_text_matches(std::string_view expected_text, std::string_view computed_hex);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_DIGEST_TEXT_H_
