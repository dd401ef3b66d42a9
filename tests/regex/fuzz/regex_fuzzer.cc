// libFuzzer harness for the pattern engine: compile, then match.
//
// Input layout: the pattern, a NUL byte, then the text. Without a NUL the whole input is both
// the pattern and the text, so the fuzzer still explores both halves. Compiling must never
// crash or hang on any bytes; when a pattern compiles, every search must keep these
// invariants, whatever the text (invalid UTF-8 included):
//   - a match lies inside the text, begins at or after the search start, never ends before
//     it begins;
//   - successive matches of find_all never overlap and always make progress;
//   - a match never begins or ends inside a well-formed multi-byte character (in valid and
//     invalid text alike);
//   - searching again from a match's own start finds that same match (leftmost-first is a
//     function of the start position only);
//   - every search finds what the Pike VM alone finds, without the pattern's own DFAs that
//     decide where a match begins (the program compiled again without them).
// A broken invariant aborts, which libFuzzer reports as a crash with the input saved.
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "regex/compile.h"
#include "regex/parse.h"
#include "regex/pike_vm.h"
#include "regex/program.h"
#include "regex/regex.h"

namespace {

using tolmark::regex::CompileError;
using tolmark::regex::Match;
using tolmark::regex::Regex;

void fail(const char* what, std::string_view text, std::size_t begin, std::size_t end) {
  std::fprintf(stderr, "invariant broken: %s (match [%zu,%zu) in a text of %zu bytes)\n", what,
               begin, end, text.size());
  std::abort();
}

// Length of the well-formed UTF-8 sequence at `i`, or 0 if none starts there.
std::size_t sequence_length(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t n;
  std::uint32_t cp;
  if (c < 0x80) return 1;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 1;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 2;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 3;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n >= s.size()) return 0;  // truncated
  for (std::size_t k = 1; k <= n; ++k) {
    const unsigned char t = static_cast<unsigned char>(s[i + k]);
    if ((t & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (t & 0x3F);
  }
  if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
      (cp >= 0xD800 && cp <= 0xDFFF)) {
    return 0;  // overlong, out of range or a surrogate
  }
  return n + 1;
}

// inside[i] is true when offset i lies strictly inside a well-formed multi-byte character.
// Whatever a decoder does with ill-formed bytes, a match must never split such a character,
// in valid and invalid text alike.
std::vector<bool> interior_offsets(std::string_view s) {
  std::vector<bool> inside(s.size() + 1, false);
  std::size_t i = 0;
  while (i < s.size()) {
    const std::size_t n = sequence_length(s, i);
    if (n == 0) {
      ++i;
      continue;
    }
    for (std::size_t k = 1; k < n; ++k) inside[i + k] = true;
    i += n;
  }
  return inside;
}

// `same_from_start`: whether a fresh search from m.begin must find m again. Not so for the
// match that follows an empty match at the same offset, which is chosen with empty matches
// there excluded.
void check_match(const Regex& regex, std::string_view text, std::size_t start, const Match& m,
                 const std::vector<bool>& inside, bool same_from_start) {
  if (m.begin < start) fail("match begins before the search start", text, m.begin, m.end);
  if (m.end < m.begin) fail("match ends before it begins", text, m.begin, m.end);
  if (m.end > text.size()) fail("match ends past the text", text, m.begin, m.end);
  if (inside[m.begin] || inside[m.end]) {
    fail("match splits a character", text, m.begin, m.end);
  }
  if (!same_from_start) return;
  std::optional<Match> again = regex.find(text, m.begin);
  if (!again || *again != m) {
    fail("search from the match start finds another match", text, m.begin, m.end);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view pattern = nul == std::string_view::npos ? input : input.substr(0, nul);
  const std::string_view text = nul == std::string_view::npos ? input : input.substr(nul + 1);

  CompileError error;
  std::optional<Regex> regex = Regex::compile(pattern, &error);
  if (!regex) {
    if (error.offset > pattern.size()) fail("error offset past the pattern", pattern, 0, 0);
    if (error.reason.empty()) fail("compile error without a reason", pattern, 0, 0);
    return 0;
  }

  // The same pattern as the VM alone runs it.
  std::unique_ptr<tolmark::regex::Node> root = tolmark::regex::parse_pattern(pattern, &error);
  tolmark::regex::Program vm_only;
  if (!root || !tolmark::regex::compile_program(*root, &vm_only, &error)) {
    fail("a pattern that compiled does not compile again", pattern, 0, 0);
  }
  auto check_same_as_vm = [&](std::size_t start, const std::optional<Match>& found) {
    if (tolmark::regex::pike_vm_search(vm_only, text, start) != found) {
      fail("the search differs from the Pike VM's alone", text, start, start);
    }
  };

  const std::vector<bool> inside = interior_offsets(text);
  std::size_t previous_end = 0;
  std::size_t count = 0;
  bool previous_empty = false;
  for (const Match& m : regex->find_all(text)) {
    const bool follows_empty_here = previous_empty && m.begin == previous_end;
    // After an empty match the iterator searches from one character further on.
    if (!previous_empty) check_same_as_vm(previous_end, m);
    check_match(*regex, text, previous_end, m, inside, !follows_empty_here);
    // After an empty match the iterator must move on: the next match may touch the same
    // offset only if it is not empty there again.
    if (follows_empty_here && m.end == previous_end) {
      fail("find_all repeats an empty match", text, m.begin, m.end);
    }
    previous_empty = m.begin == m.end;
    previous_end = m.end;
    if (++count > text.size() + 1) fail("find_all does not make progress", text, m.begin, m.end);
  }
  // A few searches from inside the text, where look-behind sees what precedes the start.
  for (std::size_t start : {text.size() / 3, text.size() / 2, text.size()}) {
    const std::optional<Match> m = regex->find(text, start);
    check_same_as_vm(start, m);
    if (m) check_match(*regex, text, start, *m, inside, true);
  }
  return 0;
}
