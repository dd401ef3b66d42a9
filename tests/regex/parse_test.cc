// Parser tests: tree dumps of accepted patterns and the table of compile errors (code, byte
// offset, reason), including every named limit.
#include "regex/parse.h"

#include <gtest/gtest.h>

#include <string>

#include "regex/regex.h"
#include "tests/regex/tree_dump.h"

namespace tolmark::regex {
namespace {

// One parse expectation: a pattern and the exact text dump_tree must produce for the tree it
// parses to.
struct DumpCase {
  std::string pattern;
  std::string dump;
};

// Negated and case-folded classes are dumped as explicit ranges. In "[^-a]", '-' (0x2D) splits the
// range at ',' and '.', and 'a' (0x61) splits it at '`' and 'b'. That is how the dump shows the
// complement. "." leaves out only \x{A}. "(?i)1" dumps as a plain literal because a digit has no
// other case form.
TEST(ParseTest, TreeDumps) {
  const DumpCase cases[] = {
      {"abc", "cat{a b c}"},
      {"", "emp"},
      {"a|b|", "alt{a|b|emp}"},
      {"(a)(?:b)", "cat{cap{a} grp{b}}"},
      {"a*b+c?", "cat{star{a} plus{b} que{c}}"},
      {"a*?b+?c??", "cat{star?{a} plus?{b} que?{c}}"},
      {"a{3}b{2,}c{2,5}d{0,1}?", "cat{rep{3,3}{a} rep{2,}{b} rep{2,5}{c} que?{d}}"},
      {"\\b\\B", "cat{wb nwb}"},
      {"\\+\\.\\*\\\\\\(\\)\\[\\]\\{\\}\\?\\|\\^\\$\\-\\/",
       "cat{+ . * \\ ( ) [ ] { } ? | ^ $ - /}"},
      {"\\n\\t\\r\\f", "cat{\\x{A} \\x{9} \\x{D} \\x{C}}"},
      {"a]b}", "cat{a ] b }}"},
      {"[a-c]", "[a-c]"},
      {"[-a]", "[- a]"},
      {"[a-]", "[- a]"},
      {"[^-a]", "[\\x{0}-, .-` b-\\x{10FFFF}]"},
      {"[]a]", "[] a]"},
      {"[a-c-e]", "[- a-c e]"},
      {"[\\]\\-\\\\]", "[- \\-]]"},
      {"[[]", "[[]"},
      {"[\\d]", "[#64]"},
      {".", "[\\x{0}-\\x{9} \\x{B}-\\x{10FFFF}]"},
      {"é", "\\x{E9}"},
      {"(?i)k", "fold{k}"},
      {"(?i)1", "1"},
      {"(?i)[k]", "[K k \\x{212A}]"},
      {"(?i)[^k]", "[\\x{0}-J L-j l-\\x{2129} \\x{212B}-\\x{10FFFF}]"},
      {"(?i)i", "fold{i}"},
      {"((a))", "cap{cap{a}}"},
      {"()", "cap{emp}"},
  };
  // The ASSERT below returns from the whole test on a null tree, so the rest of the table is
  // skipped rather than dereferencing null.
  for (const DumpCase& c : cases) {
    SCOPED_TRACE(c.pattern);
    CompileError error;
    // parse_pattern fills `error` only when it returns null, and the assertion message reads it
    // only in that case.
    auto tree = parse_pattern(c.pattern, &error);
    ASSERT_NE(tree, nullptr) << error.reason << " at " << error.offset;
    EXPECT_EQ(dump_tree(*tree), c.dump);
  }
}

// Under (?i), a class expands to every character that folds to the same simple case fold.
// Multi-character folds such as ß to "ss" never appear.
TEST(ParseTest, CaseInsensitiveOrbitsUseSimpleFolding) {
  struct Row {
    std::string pattern;
    std::string dump;
  };
  const Row rows[] = {
      {"(?i)[s]", "[S s \\x{17F}]"},              // long s joins s and S
      {"(?i)[i]", "[I i]"},                       // U+0130 and U+0131 stay out
      {"(?i)[ß]", "[\\x{DF} \\x{1E9E}]"},         // no "ss": simple folding only
      {"(?i)[\xE2\x84\xAA]", "[K k \\x{212A}]"},  // the Kelvin sign itself
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.pattern);
    CompileError error;
    auto tree = parse_pattern(row.pattern, &error);
    ASSERT_NE(tree, nullptr) << error.reason;
    EXPECT_EQ(dump_tree(*tree), row.dump);
  }
}

// One rejected pattern: the expected code, the byte offset into the pattern, and the exact reason
// text.
struct ErrorCase {
  std::string pattern;
  ErrorCode code;
  // The offset varies with the error. For "(ab" it is the unclosed '(' at 0, for "a{" it is 2, the
  // end where a number was expected, and for "a{1,99999999999999999999}" it is 4, where the
  // overflowing count begins.
  std::size_t offset;
  std::string reason;
};

// These go through Regex::compile, not parse_pattern, so errors found after parsing are covered
// too. The program-size rows report offset 0 because they belong to the whole pattern.
TEST(ParseTest, CompileErrors) {
  const ErrorCase cases[] = {
      {"(ab", ErrorCode::kSyntax, 0, "missing closing )"},
      {"ab)", ErrorCode::kSyntax, 2, "unmatched )"},
      {"a[bc", ErrorCode::kSyntax, 1, "missing closing ]"},
      {"[]", ErrorCode::kSyntax, 0, "missing closing ]"},
      {"[^]", ErrorCode::kSyntax, 0, "missing closing ]"},
      {"*a", ErrorCode::kSyntax, 0, "quantifier without anything to repeat"},
      {"a|+", ErrorCode::kSyntax, 2, "quantifier without anything to repeat"},
      {"(?:?)", ErrorCode::kSyntax, 3, "quantifier without anything to repeat"},
      {"{2}", ErrorCode::kSyntax, 0, "quantifier without anything to repeat"},
      {"a**", ErrorCode::kSyntax, 2, "nested quantifier"},
      {"a{2}{3}", ErrorCode::kSyntax, 4, "nested quantifier"},
      {"a??+", ErrorCode::kSyntax, 3, "possessive quantifiers are not supported"},
      {"a*+", ErrorCode::kSyntax, 2, "possessive quantifiers are not supported"},
      {"\\b+", ErrorCode::kSyntax, 2, "quantifier after an assertion"},
      {"a{", ErrorCode::kSyntax, 2, "invalid repeat: expected a number"},
      {"a{,3}", ErrorCode::kSyntax, 2, "invalid repeat: expected a number"},
      {"a{2", ErrorCode::kSyntax, 1, "invalid repeat: missing closing }"},
      {"a{2,3", ErrorCode::kSyntax, 1, "invalid repeat: missing closing }"},
      {"a{2x}", ErrorCode::kSyntax, 1, "invalid repeat: missing closing }"},
      {"a{3,2}", ErrorCode::kSyntax, 1, "invalid repeat: maximum below minimum"},
      {"a{1001}", ErrorCode::kRepeatTooLarge, 2, "repeat count too large"},
      {"a{1,99999999999999999999}", ErrorCode::kRepeatTooLarge, 4, "repeat count too large"},
      {"^a", ErrorCode::kSyntax, 0, "anchors are not supported"},
      {"a$", ErrorCode::kSyntax, 1, "anchors are not supported"},
      {"a(?i)b", ErrorCode::kSyntax, 1, "(?i) is allowed only at the start of the pattern"},
      {"(?i)(?i)a", ErrorCode::kSyntax, 4, "(?i) is allowed only at the start of the pattern"},
      {"(?i:a)", ErrorCode::kSyntax, 0, "unsupported group syntax"},
      {"(?<n>a)", ErrorCode::kSyntax, 0, "unsupported group syntax"},
      {"(?=a)", ErrorCode::kSyntax, 0, "unsupported group syntax"},
      {"(?", ErrorCode::kSyntax, 0, "unsupported group syntax"},
      {"\\", ErrorCode::kSyntax, 0, "trailing backslash"},
      {"[\\", ErrorCode::kSyntax, 1, "trailing backslash"},
      {"\\1", ErrorCode::kSyntax, 0, "unsupported escape"},
      {"\\x41", ErrorCode::kSyntax, 0, "unsupported escape"},
      {"\\p{L}", ErrorCode::kSyntax, 0, "unsupported escape"},
      {"\\A", ErrorCode::kSyntax, 0, "unsupported escape"},
      {"\\v", ErrorCode::kSyntax, 0, "unsupported escape"},
      {"\\\xC3\xA9", ErrorCode::kSyntax, 0, "unsupported escape"},
      {"[\\b]", ErrorCode::kSyntax, 1, "unsupported escape in class"},
      {"[\\x{41}]", ErrorCode::kSyntax, 1, "unsupported escape in class"},
      {"[[:alpha:]]", ErrorCode::kSyntax, 1, "POSIX class syntax is not supported"},
      {"[z-a]", ErrorCode::kSyntax, 1, "class range out of order"},
      {"[a-\\d]", ErrorCode::kSyntax, 1, "invalid class range"},
      {"ab\xFF", ErrorCode::kSyntax, 2, "invalid UTF-8 in pattern"},
      {"[\xC3]", ErrorCode::kSyntax, 1, "invalid UTF-8 in pattern"},
      {"\xED\xA0\x80", ErrorCode::kSyntax, 0, "invalid UTF-8 in pattern"},
      {std::string("a\0b", 3) + "\xC0\x80", ErrorCode::kSyntax, 3, "invalid UTF-8 in pattern"},
      {std::string(kMaxPatternBytes + 1, 'a'), ErrorCode::kTooLong, kMaxPatternBytes,
       "pattern too long"},
      {std::string(kMaxNestingDepth + 1, '(') + std::string(kMaxNestingDepth + 1, ')'),
       ErrorCode::kTooDeep, kMaxNestingDepth, "groups nested too deeply"},
      {"((a{1000}){1000}){1000}", ErrorCode::kProgramTooLarge, 0,
       "pattern compiles to too large a program"},
      // 11 copies of a{0,1000} (1000 splits and 1000 literals each): 22,000 instructions.
      {"(?:a{0,1000}){11}", ErrorCode::kProgramTooLarge, 0,
       "pattern compiles to too large a program"},
      {"[\\d\\D]{1000}x{1000}[\\w]{1000}(?:a|b|c|d|e|f){1000}y{1000}", ErrorCode::kProgramTooLarge,
       0, "pattern compiles to too large a program"},
  };
  for (const ErrorCase& c : cases) {
    // Some patterns here are built from the limit constants and can be very long, so the trace
    // shows only the first 60 bytes.
    SCOPED_TRACE(c.pattern.size() > 60 ? c.pattern.substr(0, 60) + "..." : c.pattern);
    CompileError error;
    // These are EXPECTs, not ASSERTs, so a wrong code, offset or reason is each reported and the
    // loop goes on to the next case.
    EXPECT_FALSE(Regex::compile(c.pattern, &error).has_value());
    EXPECT_EQ(error.code, c.code);
    EXPECT_EQ(error.offset, c.offset);
    EXPECT_EQ(error.reason, c.reason);
  }
}

// These sit exactly at the limits whose next step up fails above. The longest pattern, the deepest
// nesting and a count of 1000 must compile. Together with "a{1001}" failing, this fixes 1000 as
// the largest count accepted.
TEST(ParseTest, LimitsThemselvesAreAccepted) {
  const std::string at_limits[] = {
      std::string(kMaxPatternBytes, 'a'),
      std::string(kMaxNestingDepth, '(') + "a" + std::string(kMaxNestingDepth, ')'),
      "a{1000}",
      "a{0,1000}",
  };
  // The trace is cut to 40 bytes for the same reason as in CompileErrors.
  for (const std::string& pattern : at_limits) {
    SCOPED_TRACE(pattern.substr(0, 40));
    CompileError error;
    // If a limit pattern is rejected, the reason is printed with the failure.
    EXPECT_TRUE(Regex::compile(pattern, &error).has_value()) << error.reason;
  }
}

// Regex::compile can be called with no error pointer, for both a failing and a succeeding pattern.
TEST(ParseTest, NullErrorPointerIsAllowed) {
  EXPECT_FALSE(Regex::compile("(").has_value());
  ASSERT_TRUE(Regex::compile("a").has_value());
  // pattern() returns the source text exactly as it was given, with no normalisation.
  EXPECT_EQ(Regex::compile("a+b")->pattern(), "a+b");
}

}  // namespace
}  // namespace tolmark::regex
