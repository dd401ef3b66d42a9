// The parse tree the parser hands to the compiler (and, in tests, to the tree dump and the
// backtracking reference matcher). Private to regex/ and its tests.
//
// Invariants: kConcat and kAlternate have two or more children; kRepeat and kGroup have
// exactly one; the others none. Case-insensitivity is already applied: a kLiteral with
// fold_case matches its simple case-folding orbit, and kClass sets are already closed under
// the orbits. Tree depth is bounded by the nesting limit, so recursive walks are safe.
#ifndef TOLMARK_REGEX_AST_H_
#define TOLMARK_REGEX_AST_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "regex/char_set.h"

namespace tolmark::regex {

enum class NodeKind : std::uint8_t {
  kEmpty,            // matches the empty string
  kLiteral,          // one code point (or its orbit under fold_case)
  kClass,            // one code point of `chars`
  kWordBoundary,     // \b
  kNotWordBoundary,  // \B
  kConcat,           // children in sequence
  kAlternate,        // children as alternatives, left to right
  kRepeat,           // children[0] repeated min..max times
  kGroup,            // ( ... ) or (?: ... )
};

inline constexpr int kUnboundedRepeat = -1;

struct Node {
  NodeKind kind = NodeKind::kEmpty;
  std::size_t offset = 0;  // byte offset in the pattern where the node begins
  char32_t literal = 0;    // kLiteral
  bool fold_case = false;  // kLiteral: match the whole simple case-folding orbit
  CharSet chars;           // kClass
  int min = 0;             // kRepeat
  int max = 0;             // kRepeat; kUnboundedRepeat for no upper bound
  bool greedy = true;      // kRepeat; false for the lazy forms *? +? ?? {n,m}?
  bool capturing = false;  // kGroup
  std::vector<std::unique_ptr<Node>> children;
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_AST_H_
