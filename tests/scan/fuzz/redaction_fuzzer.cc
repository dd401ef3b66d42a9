// libFuzzer harness for the redaction filter as tolmark-scan --redact and the Python package's
// Scanner.redact drive it: every built-in rule set, found by tolmark-scan's finder.
//
// The first input byte picks the style (last4, label, token) and whether rejected identifiers
// are redacted too; the second the size of the pieces the text is fed in; the rest is the text
// (any bytes, invalid UTF-8 included). Whatever they hold:
//   - the text fed in pieces through the smallest window comes out as it does written at once;
//   - the smallest window gives the bytes that one window holding the whole text gives;
//   - redacting the output again changes nothing.
// A broken invariant aborts. Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engines/line_scanner.h"
#include "engines/redaction.h"
#include "engines/rule_sets.h"
#include "scan/options.h"
#include "scan/redact_run.h"

namespace {

using tolmark::engines::RedactionStyle;

constexpr std::string_view kKey = "a fuzzing key of more than thirty-two bytes";
constexpr std::size_t kSmallestWindow = 1024;      // the filter's least
constexpr std::size_t kWholeWindow = 1024 * 1024;  // more than libFuzzer's inputs

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

const tolmark::engines::LineScanner& scanner() {
  static const tolmark::engines::LineScanner every = [] {
    const tolmark::engines::RuleSetRegistry registry = tolmark::engines::builtin_rule_sets();
    std::vector<tolmark::engines::RuleSet> sets;
    for (const std::string& name : registry.names()) sets.push_back(*registry.make(name));
    return tolmark::engines::LineScanner(tolmark::scan::redaction_rule_sets(std::move(sets)));
  }();
  return every;
}

std::string redact(std::string_view text, RedactionStyle style, bool show_rejected,
                   std::size_t window, std::size_t piece) {
  tolmark::scan::ScanOptions options;
  options.show_rejected = show_rejected;
  std::string out;
  tolmark::engines::StreamRedactor redactor(tolmark::scan::scanner_finder(scanner(), options),
                                            tolmark::engines::RedactionOptions{style, kKey, window},
                                            [&out](std::string_view bytes) {
                                              out.append(bytes);
                                              return true;
                                            });
  for (std::size_t at = 0; at < text.size(); at += piece) redactor.write(text.substr(at, piece));
  check(redactor.finish(), "the filter stopped with a sink that takes everything");
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static constexpr RedactionStyle kStyles[] = {RedactionStyle::kLast4, RedactionStyle::kLabel,
                                               RedactionStyle::kToken};
  const RedactionStyle style = kStyles[data[0] % 3];
  const bool show_rejected = (data[0] & 0x10) != 0;
  const std::size_t piece = std::size_t{data[1]} + 1;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);

  const std::string whole = redact(text, style, show_rejected, kWholeWindow, kWholeWindow);
  const std::string small = redact(text, style, show_rejected, kSmallestWindow, kSmallestWindow);
  check(small == whole, "a small window changed the result");
  check(redact(text, style, show_rejected, kSmallestWindow, piece) == small,
        "feeding the text in pieces changed the result");
  check(redact(whole, style, show_rejected, kWholeWindow, kWholeWindow) == whole,
        "redacting the output again changed it");
  return 0;
}
