// Test-only: prints a parse tree as a compact string, so parser tests are tables of
// {pattern, expected dump}. Never linked into the program.
//
//   a            literal (non-ASCII and unprintable code points as \x{HEX})
//   fold{k}      literal matching its simple case-folding orbit
//   [a-c x]      class with few ranges; [#N] a class of N ranges
//   wb nwb emp   \b, \B, the empty pattern
//   cat{a b}  alt{a|b}  cap{x}  grp{x}  star{x}  plus{x}  que{x}  rep{2,5}{x}  rep{2,}{x}
//   (lazy repeats get a trailing "?": star?{x})
#ifndef TOLMARK_TESTS_REGEX_TREE_DUMP_H_
#define TOLMARK_TESTS_REGEX_TREE_DUMP_H_

#include <string>

#include "regex/ast.h"

namespace tolmark::regex {

std::string dump_tree(const Node& node);

}  // namespace tolmark::regex

#endif  // TOLMARK_TESTS_REGEX_TREE_DUMP_H_
