// libFuzzer harness for the identifier catalogue and, over it, the redaction filter: what the
// catalogue reports, and that redaction changes the bytes of findings and no others. (How the
// filter behaves with every rule set as tolmark-scan drives it is tests/scan/fuzz/
// redaction_fuzzer.cc.)
//
// Input layout: byte 0 picks the redaction style (last4, label, token) and whether rejected
// findings are redacted too (as with --show-rejected); byte 1 the size of each write (1 to 256
// bytes); byte 2 the filter's window (1 KiB, 2 KiB or 1 MiB); the rest is the text, any bytes,
// read as a stream of lines. Whatever the bytes:
//   - the catalogue's findings, over each line and over the whole text, lie inside the text, in
//     order, without overlaps (but for a card that is also a Virtual ID: two findings of one
//     value), each of a known kind, with a reason exactly when rejected (a transaction reference
//     only for a number kind written without separators);
//   - the streaming filter writes exactly what whole-text passes give, each pass replacing the
//     findings of a scan of the whole text and copying every other byte, repeated until a pass
//     changes nothing: no byte outside a finding changes, whatever the writes and the window;
//   - redacting the output again gives the same bytes;
//   - the chance-rate tally counts every validated finding of a checked kind as passing.
// A broken invariant aborts, which libFuzzer reports as a crash with the input saved.
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "engines/chance_rate_tally.h"
#include "engines/identifier_catalogue.h"
#include "engines/redaction.h"

namespace {

using tolmark::engines::Confidence;
using tolmark::engines::IdentifierCatalogue;
using tolmark::engines::IdentifierFinding;
using tolmark::engines::IdentifierKind;
using tolmark::engines::RedactionStyle;
using tolmark::engines::RedactionTarget;
using tolmark::engines::Rejection;

constexpr std::string_view kKey = "fuzzing key, never used for anything else";
// A pass that uncovers a new value needs one more; a real text settles after a few.
constexpr int kMaxPasses = 16;

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
  }
}

const IdentifierCatalogue& catalogue() {
  static const IdentifierCatalogue instance;
  return instance;
}

bool card_and_virtual_id(const IdentifierFinding& a, const IdentifierFinding& b) {
  const IdentifierKind first = catalogue().entry(a).kind;
  const IdentifierKind second = catalogue().entry(b).kind;
  return a.begin == b.begin && a.end == b.end && first == IdentifierKind::kPaymentCard &&
         second == IdentifierKind::kAadhaarVirtualId;
}

// The chance-rate tally of the findings counts every validated value of a checked kind as
// passing: its check and the catalogue's agree, whatever digits or separators the value uses.
void check_tally(std::string_view text, const std::vector<IdentifierFinding>& findings) {
  tolmark::engines::ChanceRateTally tally;
  std::size_t validated[static_cast<std::size_t>(IdentifierKind::kDrivingLicence) + 1] = {};
  for (const IdentifierFinding& f : findings) {
    const IdentifierKind kind = catalogue().entry(f).kind;
    tally.count(kind, text.substr(f.begin, f.end - f.begin));
    if (f.confidence == Confidence::kValidated) ++validated[static_cast<std::size_t>(kind)];
  }
  for (const IdentifierKind kind :
       {IdentifierKind::kAadhaar, IdentifierKind::kAadhaarVirtualId, IdentifierKind::kPaymentCard,
        IdentifierKind::kPan, IdentifierKind::kGstin}) {
    check(tally.passed(kind) <= tally.candidates(kind), "more passes than candidates");
    check(tally.passed(kind) >= validated[static_cast<std::size_t>(kind)],
          "a validated value that the tally does not count as passing");
    (void)tally.at_chance_rate(kind);
  }
}

void check_findings(std::string_view text) {
  std::size_t previous_end = 0;
  const IdentifierFinding* previous = nullptr;
  const std::vector<IdentifierFinding> findings = catalogue().scan(text);
  check_tally(text, findings);
  for (const IdentifierFinding& f : findings) {
    check(f.entry < catalogue().entries().size(), "finding of an unknown kind");
    check(f.begin >= previous_end || (previous != nullptr && card_and_virtual_id(*previous, f)),
          "findings overlap (other than a card that is also a Virtual ID) or are out of order");
    previous = &f;
    check(f.begin < f.end && f.end <= text.size(), "finding outside the text");
    check((f.confidence == Confidence::kRejected) == (f.rejection != Rejection::kNone),
          "a reason without a rejection, or a rejection without one");
    if (f.rejection == Rejection::kTransactionReference) {
      const IdentifierKind kind = catalogue().entry(f).kind;
      const std::string_view value = text.substr(f.begin, f.end - f.begin);
      check(kind == IdentifierKind::kAadhaar || kind == IdentifierKind::kAadhaarVirtualId ||
                kind == IdentifierKind::kPaymentCard,
            "a transaction reference of a kind that is not a number");
      check(value.find_first_not_of("0123456789") == std::string_view::npos,
            "a transaction reference written with separators");
    }
    previous_end = f.end;
  }
}

std::string redact_stream(std::string_view text, RedactionStyle style, bool rejected,
                          std::size_t chunk, std::size_t window) {
  std::string out;
  tolmark::engines::StreamRedactor redactor(
      tolmark::engines::identifier_finder(
          catalogue(), [rejected](Confidence c) { return rejected || c != Confidence::kRejected; }),
      tolmark::engines::RedactionOptions{style, kKey, window}, [&](std::string_view bytes) {
        out.append(bytes);
        return true;
      });
  for (std::size_t at = 0; at < text.size(); at += chunk) {
    check(redactor.write(text.substr(at, chunk)), "the filter stopped with a willing sink");
  }
  check(redactor.finish(), "the filter failed at the end with a willing sink");
  return out;
}

// One pass over the whole text: each finding replaced, every other byte copied.
std::string pass(std::string_view text, RedactionStyle style, bool rejected) {
  std::vector<RedactionTarget> targets;
  tolmark::engines::identifier_finder(catalogue(), [rejected](Confidence c) {
    return rejected || c != Confidence::kRejected;
  })(text, 0, targets);
  std::string out;
  std::size_t at = 0;
  for (const RedactionTarget& target : targets) {
    check(target.begin >= at && target.end <= text.size(), "targets overlap");
    if (tolmark::engines::overlaps_token(text, target.begin, target.end)) continue;
    out.append(text.substr(at, target.begin - at));
    out.append(tolmark::engines::redacted_value(
        text.substr(target.begin, target.end - target.begin), target, style, kKey));
    at = target.end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  constexpr RedactionStyle kStyles[] = {RedactionStyle::kLast4, RedactionStyle::kLabel,
                                        RedactionStyle::kToken};
  const RedactionStyle style = kStyles[data[0] % 3];
  const bool rejected = (data[0] & 4) != 0;
  const std::size_t chunk = 1 + data[1];
  constexpr std::size_t kWindows[] = {1024, 2048, std::size_t{1} << 20};
  const std::size_t window = kWindows[data[2] % 3];
  const std::string_view text(reinterpret_cast<const char*>(data + 3), size - 3);

  check_findings(text);
  for (std::size_t at = 0; at <= text.size();) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    check_findings(text.substr(at, end - at));
    at = end + 1;
  }

  std::string expected = pass(text, style, rejected);
  for (int round = 1;; ++round) {
    check(round < kMaxPasses, "whole-text passes do not settle");
    std::string again = pass(expected, style, rejected);
    if (again == expected) break;
    expected = std::move(again);
  }
  const std::string out = redact_stream(text, style, rejected, chunk, window);
  check(out == expected, "streaming output differs from whole-text redaction");
  check(redact_stream(out, style, rejected, chunk, window) == out,
        "redacting the output again changed it");
  return 0;
}
