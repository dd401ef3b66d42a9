#include "base/digest_match.h"

namespace tolmark::base {
namespace {

// Lower-cases ASCII A-Z without a branch on the byte's value.
unsigned fold(unsigned char c) {
  const unsigned is_upper = static_cast<unsigned>(c - 'A') < 26u ? 1u : 0u;
  return c | (is_upper << 5);
}

}  // namespace

bool digest_text_matches(std::string_view expected, std::string_view computed) {
  if (expected.size() != computed.size()) return false;  // the length is no secret
  unsigned difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= fold(static_cast<unsigned char>(expected[i])) ^
                  fold(static_cast<unsigned char>(computed[i]));
  }
  return difference == 0;
}

}  // namespace tolmark::base
