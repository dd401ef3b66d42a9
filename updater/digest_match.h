// Comparison of an expected digest text with a computed hex digest, shared by the download's
// check and the swap's re-check. Tested by tests/updater/download_test.cc.
#ifndef TOLMARK_UPDATER_DIGEST_MATCH_H_
#define TOLMARK_UPDATER_DIGEST_MATCH_H_

#include <string_view>

namespace tolmark::updater {

// Same length, and equal byte for byte once ASCII letters A-Z are mapped to a-z.
inline bool digest_text_matches(std::string_view expected, std::string_view computed) {
  if (expected.size() != computed.size()) return false;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    char a = expected[i], b = computed[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_DIGEST_MATCH_H_
