#include "updater/digest_text.h"

#include "updater/version.h"

namespace tolmark::updater {

bool digest_text_matches(std::string_view expected_text, std::string_view computed_hex) {
  std::string_view expected = trim_white_space(expected_text);
  if (expected.size() != computed_hex.size()) return false;
  unsigned char differences = 0;  // no early exit: the time does not depend on where they differ
  for (std::size_t i = 0; i < expected.size(); ++i) {
    char a = expected[i], b = computed_hex[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    differences |= static_cast<unsigned char>(a ^ b);
  }
  return differences == 0;
}

}  // namespace tolmark::updater
