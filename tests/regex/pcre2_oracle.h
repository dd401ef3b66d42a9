// PCRE2 as a reference matcher for the pattern engine: test and benchmark code only, never
// linked into the program.
//
// Why PCRE2: it is a mature backtracking engine, so its leftmost-first choice among matches
// that begin at the same place is by construction the one our engine must reproduce, and with
// UTF + UCP it knows the Unicode properties our classes are defined by. Its own \b, \d, \s
// differ from ours (\b and \w omit the join controls and count letters, not Alphabetic), so
// `to_pcre2_exact` rewrites our escapes into explicit property forms:
//   \d -> \p{Nd}            \s -> \p{White_Space}       \w -> [W]    \W -> [^W]
//   \b -> (?:(?<=W)(?!W)|(?<!W)(?=W))                   \B -> its complement
// where W = [\p{Alphabetic}\p{M}\p{Nd}\p{Pc}\x{200C}\x{200D}]. `.` keeps its meaning because
// every oracle is compiled with PCRE2_NEWLINE_LF and without DOTALL (it excludes only "\n").
// The look-around form of \b costs PCRE2 quadratic time on some patterns, so oracle texts
// stay short; the benchmark uses it only on purpose, with a time cap.
//
// Thread-safety: a Pcre2Regex and its copies share one match-data block, so they serve one
// thread; check_utf8 uses one shared probe. Both are for single-threaded tests and benchmarks.
// Tested by pcre2_differential_test.cc (the oracle's own sanity rows come first there).
#ifndef TOLMARK_TESTS_REGEX_PCRE2_ORACLE_H_
#define TOLMARK_TESTS_REGEX_PCRE2_ORACLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex.h"

namespace tolmark::regex::testing {

// PCRE2's spelling of our word-character class, as a bracket class.
inline constexpr std::string_view kPcre2WordClass =
    "[\\p{Alphabetic}\\p{M}\\p{Nd}\\p{Pc}\\x{200C}\\x{200D}]";

// Rewrites a pattern of our syntax into PCRE2 syntax with exactly our semantics (see the file
// head). Returns nullopt for a construct the rewrite does not know (e.g. \W inside brackets);
// callers skip such patterns rather than compare against a wrong oracle.
std::optional<std::string> to_pcre2_exact(std::string_view pattern);

struct Pcre2Options {
  bool jit = false;
  // Interpreter limits so that a quadratic or exponential oracle run ends with kLimit
  // instead of running for minutes. Zero keeps PCRE2's default.
  std::uint32_t match_limit = 0;
  std::uint32_t depth_limit = 0;
  // Turns off PCRE2's start-of-match optimisations (PCRE2_NO_START_OPTIMIZE and
  // PCRE2_NO_DOTSTAR_ANCHOR). An oracle wants them off: PCRE2 10.42 treats `(?:a|.*9){0}k` as
  // anchored at line starts because of the `.*` in a group repeated zero times, and so finds
  // no match in "xk". Benchmarks leave them on.
  bool reference = false;
  // PCRE2_MATCH_INVALID_UTF: ill-formed sequences in the text match nothing and act as
  // non-word characters to look-arounds, which is our engine's policy for invalid UTF-8.
  bool invalid_utf = false;
};

enum class Pcre2Status { kMatch, kNoMatch, kLimit, kError };

struct Pcre2Result {
  Pcre2Status status = Pcre2Status::kNoMatch;
  Match match;
};

// One compiled PCRE2 pattern under UTF + UCP with line feed as the only newline.
class Pcre2Regex {
 public:
  // Compiles `pattern` (already in PCRE2 syntax). On failure returns nullopt and fills
  // `error` when it is not null.
  static std::optional<Pcre2Regex> compile(std::string_view pattern, const Pcre2Options& options,
                                           std::string* error = nullptr);

  // Leftmost match at or after `start`; text before `start` is seen by look-behind.
  // `text_is_valid_utf8` lets repeated calls skip PCRE2's check of the whole subject (the
  // caller must have validated it, e.g. with `check_utf8`). `not_empty_at_start` and
  // `anchored` serve the iteration after an empty match.
  Pcre2Result find(std::string_view text, std::size_t start, bool text_is_valid_utf8 = false,
                   bool not_empty_at_start = false, bool anchored = false) const;

  bool jitted() const;

 private:
  struct State;
  explicit Pcre2Regex(std::shared_ptr<State> state);
  std::shared_ptr<State> state_;
};

// What a non-overlapping iteration does after an empty match at offset p.
enum class EmptyMatchStep {
  // Search on from the character after p: our engine's rule (Regex::MatchIterator).
  kNextCharacter,
  // Perl's and PCRE2's rule: first a non-empty match anchored at p, and only if there is none
  // move on one character.
  kRetryNonEmpty,
};

// Non-overlapping iteration: each search starts where the last match ended, with `step`
// deciding what follows an empty match. Returns nullopt when PCRE2 hit a limit or failed.
std::optional<std::vector<Match>> pcre2_find_all(
    const Pcre2Regex& regex, std::string_view text,
    EmptyMatchStep step = EmptyMatchStep::kNextCharacter);

// True when `text` is well-formed UTF-8 (PCRE2's own check).
bool check_utf8(std::string_view text);

}  // namespace tolmark::regex::testing

#endif  // TOLMARK_TESTS_REGEX_PCRE2_ORACLE_H_
