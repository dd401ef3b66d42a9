// Public interface of the pattern engine: the only regex header other components include.
//
// A Regex is compiled once and is immutable afterwards, so one instance may be shared by any
// number of threads. Matching runs in time linear in the text (a Pike VM over a Thompson NFA,
// never backtracking) with leftmost-first semantics: the match a backtracking engine would
// report (alternatives left to right, greedy quantifiers, lazy ones when written *? +? ??
// {n,m}?; a loop iteration that matches the empty string ends the loop, as in Perl and PCRE).
//
// Syntax: literals; . (any character but line feed); \d \D \s \S \w \W \b \B;
// a backslash before any ASCII punctuation; bracket classes with ranges, negation and those
// escapes (a "-" first or last, or a "]" first, is literal); ? * + {n} {n,} {n,m}; (...) and
// (?:...); |; (?i) at the very start. Anything else (anchors, look-around, back-references,
// other escapes or group forms, possessive or stacked quantifiers) is a CompileError with the
// byte offset of the fault. Captures are parsed but not reported: a Match is the whole match.
//
// Unicode: \d is general category Nd, \s is White_Space, word characters (\w, \b) are
// Alphabetic, Mn, Mc, Me, Nd, Pc and Join_Control; ranges are code-point ranges; (?i) is simple
// case folding (the Kelvin sign matches k, the long s matches s, U+0130 does not match i, ß
// matches ẞ but never "ss"). The tables come from ICU at build time (unicode_version()).
//
// Text is UTF-8 and every offset is a byte offset. Matches always begin and end on character
// boundaries. Invalid UTF-8 never crashes a search: each byte that is not part of a
// well-formed sequence is a unit of its own that no literal or class matches (not even . or a
// negated class) and that is not a word character, so a non-empty match never contains one.
// An empty match (only patterns that can match nothing produce them) may sit between two
// such bytes.
#ifndef TOLMARK_REGEX_REGEX_H_
#define TOLMARK_REGEX_REGEX_H_

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tolmark::regex {

struct Program;  // Compiled form; private to this component.

// Named limits on patterns, which may come from untrusted rule files. Each one fails
// compile() cleanly with its own ErrorCode instead of exhausting memory or the stack.
inline constexpr std::size_t kMaxPatternBytes = 4096;          // kTooLong
inline constexpr int kMaxNestingDepth = 64;                    // kTooDeep: nested groups
inline constexpr int kMaxRepeatCount = 1000;                   // kRepeatTooLarge: n and m of {n,m}
inline constexpr std::size_t kMaxProgramInstructions = 20000;  // kProgramTooLarge

// A match as byte offsets into the searched text: [begin, end).
struct Match {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t size() const { return end - begin; }
  bool operator==(const Match&) const = default;
};

enum class ErrorCode {
  kSyntax,          // malformed or unsupported construct
  kTooLong,         // pattern text over the length limit
  kTooDeep,         // nesting over the depth limit
  kRepeatTooLarge,  // {n,m} count over the repeat limit
  kProgramTooLarge  // compiled program over the size limit
};

// Why a pattern did not compile: a code, the byte offset in the pattern where the fault was
// found, and a short reason such as "missing closing )".
struct CompileError {
  ErrorCode code = ErrorCode::kSyntax;
  std::size_t offset = 0;
  std::string reason;
};

// The Unicode version of the generated tables, e.g. "15.0".
std::string_view unicode_version();

// True when `c` has the White_Space property (what \s matches), from the same generated table.
bool is_white_space(char32_t c);

class Regex {
 public:
  // Compiles `pattern`. On failure returns nullopt and, when `error` is not null, fills it.
  static std::optional<Regex> compile(std::string_view pattern, CompileError* error = nullptr);

  // Leftmost-first match that begins at or after byte `start` of `text`. Text before `start`
  // is still seen by look-behind assertions such as \b.
  std::optional<Match> find(std::string_view text, std::size_t start = 0) const;

  // Non-overlapping matches, left to right; each search begins where the previous match
  // ended (one character later after an empty match). The range borrows `text` and the
  // Regex: both must outlive it.
  class MatchIterator;
  class MatchRange;
  MatchRange find_all(std::string_view text) const;

  const std::string& pattern() const;

 private:
  friend class RegexSet;  // runs the compiled programs together
  explicit Regex(std::shared_ptr<const Program> program);
  std::shared_ptr<const Program> program_;  // immutable, shared by copies
};

class Regex::MatchIterator {
 public:
  using value_type = Match;
  using difference_type = std::ptrdiff_t;
  MatchIterator() = default;
  MatchIterator(const Regex* regex, std::string_view text);
  const Match& operator*() const { return *current_; }
  const Match* operator->() const { return &*current_; }
  MatchIterator& operator++();
  void operator++(int) { ++*this; }
  bool operator==(std::default_sentinel_t) const { return !current_.has_value(); }

 private:
  const Regex* regex_ = nullptr;  // not owned
  std::string_view text_;         // not owned
  std::optional<Match> current_;  // nullopt once exhausted
};

class Regex::MatchRange {
 public:
  MatchRange(const Regex* regex, std::string_view text) : regex_(regex), text_(text) {}
  MatchIterator begin() const { return MatchIterator(regex_, text_); }
  std::default_sentinel_t end() const { return {}; }

 private:
  const Regex* regex_;     // not owned
  std::string_view text_;  // not owned
};

}  // namespace tolmark::regex

#endif  // TOLMARK_REGEX_REGEX_H_
