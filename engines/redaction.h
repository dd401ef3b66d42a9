// The redaction filter: copies a byte stream with every finding replaced and nothing else
// changed (line endings, invalid UTF-8, a missing final line feed: all pass through as they
// are). Styles:
//   last4  every letter or digit of the value but the last four becomes "X" (but the last
//          half, for a value of fewer than eight: "a@b.co" -> "X@X.co"; and none before the
//          value's last "@": "9876543210@ybl" -> "XXXXXXXXXX@ybl"); separators and
//          punctuation stay ("2345 6789 0123" -> "XXXX XXXX 0123");
//   label  the value becomes its category in brackets ("[AADHAAR]");
//   token  "[AADHAAR:3fa1c2d4e5b6a7c8]": the first 16 hex digits of HMAC-SHA256 under a secret
//          key of the value's canonical form, so one value gives one token in every file and
//          run (joins still work) and cannot be recovered without the key.
// Each style is idempotent: redacting the output again gives the same bytes. (To keep that
// promise, a value that only the redaction of its neighbour left standing on its own is
// redacted as well; see redaction.cc.)
//
// What counts as a finding is the caller's: a RedactionFinder reports, for a window of the
// stream, what to replace. The filter holds at most one window (window_bytes) whatever the
// stream's length; see redaction.cc for how windows are cut so results match a whole-text scan.
//
// Thread-safety: a StreamRedactor is used by one thread at a time; the free functions are pure.
#ifndef TOLMARK_ENGINES_REDACTION_H_
#define TOLMARK_ENGINES_REDACTION_H_

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engines/identifier_catalogue.h"

namespace tolmark::engines {

enum class RedactionStyle { kLast4, kLabel, kToken };

// The styles by the names users give them (tolmark-scan's --redact-style, the Python package's
// Scanner.redact), in the order help texts list them.
inline constexpr std::pair<std::string_view, RedactionStyle> kRedactionStyles[] = {
    {"last4", RedactionStyle::kLast4},
    {"label", RedactionStyle::kLabel},
    {"token", RedactionStyle::kToken},
};

// One value to replace: byte offsets into the window the finder was given.
struct RedactionTarget {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string label;      // category tag, e.g. "AADHAAR"
  std::string canonical;  // what a token is computed from
};

// Appends to `out` the targets that begin at or after `start` in `text`, in text order and not
// overlapping. Bytes before `start` are context only. Must give the same targets for the same
// text and start.
using RedactionFinder = std::function<void(std::string_view text, std::size_t start,
                                           std::vector<RedactionTarget>& out)>;

// Receives output bytes; returns false when it cannot take them (the filter then stops).
using RedactionSink = std::function<bool(std::string_view bytes)>;

struct RedactionOptions {
  RedactionStyle style = RedactionStyle::kLast4;
  std::string_view token_key;  // required for kToken; must outlive the redactor
  std::size_t window_bytes = 256 * 1024;
};

// The replacement for `value` (the bytes of `target`).
std::string redacted_value(std::string_view value, const RedactionTarget& target,
                           RedactionStyle style, std::string_view token_key);

// True when text[begin, end) shares a byte with a "[LABEL:0123456789abcdef]" token (a label of
// at most 48 bytes of A-Z, 0-9 and "_") already in `text`; the filter leaves such a value as it
// is, so that redacting its own output changes nothing.
bool overlaps_token(std::string_view text, std::size_t begin, std::size_t end);

// The category tag for a rule's display name: ASCII letters upper-cased, digits kept, every run
// of other bytes one "_" ("AWS Access Key ID" -> "AWS_ACCESS_KEY_ID"), cut to 48 bytes.
std::string label_from_name(std::string_view name);

// A finder over the identifier catalogue that reports the findings `keep` accepts.
RedactionFinder identifier_finder(const IdentifierCatalogue& catalogue,
                                  std::function<bool(Confidence)> keep);

class StreamRedactor {
 public:
  // `finder` and `sink` are called from write() and finish() only.
  StreamRedactor(RedactionFinder finder, RedactionOptions options, RedactionSink sink);

  // Takes the next bytes of the stream. False once the sink has refused output.
  bool write(std::string_view bytes);
  // Ends the stream: everything still held is redacted and written. False if the sink refused.
  bool finish();

 private:
  bool settle(bool at_end);
  // Writes text[from, to) with targets_ replaced into `out`; true when anything was replaced.
  bool apply(std::string_view text, std::size_t from, std::size_t to, std::string& out);

  RedactionFinder finder_;
  RedactionOptions options_;
  RedactionSink sink_;
  std::string window_;     // unwritten bytes, after a little already-written context
  std::size_t start_ = 0;  // first unwritten byte in window_
  bool failed_ = false;
  std::vector<RedactionTarget> targets_;  // scratch, reused
  std::string out_;                       // scratch, reused
  std::string again_;                     // scratch, reused
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_REDACTION_H_
