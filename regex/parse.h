// Parser: pattern text -> parse tree (ast.h). One entry point; see parse.cc for the grammar.
#ifndef TOLMARK_REGEX_PARSE_H_
#define TOLMARK_REGEX_PARSE_H_

#include <memory>
#include <string_view>

#include "regex/ast.h"
#include "regex/regex.h"

namespace tolmark::regex {

// Parses `pattern`. Returns null and fills `*error` (never null) when the pattern is
// malformed, uses an unsupported construct or exceeds a named limit.
std::unique_ptr<Node> parse_pattern(std::string_view pattern, CompileError* error);

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_PARSE_H_
