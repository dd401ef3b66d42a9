// The redaction filter.
//
// Windows. The stream is gathered into a window of at most window_bytes. When the window is
// full, the finder scans it from the first unwritten byte, and the part up to a cut is written
// out; the rest stays for the next round, which scans it again with more text behind it. The
// last `horizon` bytes are never cut off, so a value near the window's end is found whole in a
// later round, and 64 bytes before the cut stay in the window as context (word boundaries,
// whether a number goes on, the words before a Virtual ID).
//
// Where to cut. A value found in a window may not straddle the cut, and no value of the next
// round may start before it, or the result would differ from scanning the whole text at once.
// So the cut goes just after a line feed or a byte that no pattern of ours can match inside a
// value (, ; " ' ( ) < > = [ ] { } |) and that no found value spans, the latest such byte in the
// second half of the unwritten part (so each round writes at least half a window). Only a
// stretch of window_bytes / 2 without any of these bytes is cut at the horizon itself.
//
// Idempotence. last4 output has X where digits were, which no number kind matches again, and
// what a pattern kind matches again it maps to itself; label output contains no digits or "@".
// A token is different: its 16 hex digits may all be decimal digits (a number), and a generic
// assignment row reads "[AWS_ACCESS_KEY_ID:0123456789abcdef]" as the key "KEY_ID" and its value.
// So no value that overlaps a "[LABEL:0123456789abcdef]" token already in the text is replaced,
// whichever rule found it and wherever it starts or ends: our own output is never read as
// input. (Labels are at most 48 bytes, so a token is always seen whole within a value's context
// and lookahead, whatever the windows.) But a
// replacement changes what its neighbours stand next to: in a run of digit groups, a group that
// continued a number may become "X" and leave a valid number that was not a finding before
// standing on its own. So each written part is scanned once more, with its context, and what
// that finds is redacted too, until nothing new turns up (at most three more rounds; a run of
// digit groups that needs more is not a real text). Redacting the output again then finds
// nothing, at the price of a second scan of every part that had a finding.
//
// Tested by tests/engines/redaction_test.cc.
#include "engines/redaction.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "base/crypto/hmac_sha256.h"
#include "base/hex.h"
#include "regex/regex.h"

namespace tolmark::engines {
namespace {

constexpr std::size_t kContextBytes = 64;
constexpr std::size_t kMaxHorizonBytes = 4096;
constexpr std::size_t kMinWindowBytes = 1024;
constexpr std::size_t kTokenHexDigits = 16;
constexpr std::size_t kShownCharacters = 4;
// Labels are cut to this length, so a token is recognised within the context a window keeps.
constexpr std::size_t kMaxLabelBytes = 48;
// Checks of a written part for values that only its own redaction uncovered (see above).
constexpr int kMaxExtraRounds = 3;
constexpr std::string_view kQuietBytes = "\n,;\"'()<>=[]{}|";

bool is_ascii_alnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// One letter or digit of any script per match: a word character but the underscore.
const regex::Regex& letter_or_digit() {
  static const regex::Regex pattern = *regex::Regex::compile(R"([^\W_])");
  return pattern;
}

std::string last4(std::string_view value) {
  std::vector<std::pair<std::size_t, std::size_t>> characters;  // [begin, end) of each
  const bool ascii = std::all_of(value.begin(), value.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (ascii) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (is_ascii_alnum(value[i])) characters.emplace_back(i, i + 1);
    }
  } else {
    for (const regex::Match& match : letter_or_digit().find_all(value)) {
      characters.emplace_back(match.begin, match.end);
    }
  }
  // At most four shown, and never more than half: a value of four letters and digits or fewer
  // ("a@b.co") would otherwise be shown whole. And none before the value's last "@": a local
  // part is never shown, so an address written twice ("a@b.coa@b.co", whose last half is an
  // address) shows no more than a domain.
  const std::size_t last_at = value.rfind('@');
  const std::size_t after_at =
      last_at == std::string_view::npos
          ? characters.size()
          : static_cast<std::size_t>(
                characters.end() -
                std::partition_point(characters.begin(), characters.end(),
                                     [last_at](const auto& c) { return c.first < last_at; }));
  const std::size_t shown = std::min({kShownCharacters, characters.size() / 2, after_at});
  const std::size_t hidden = characters.size() - shown;
  std::string out;
  out.reserve(value.size());
  std::size_t at = 0;
  for (std::size_t i = 0; i < hidden; ++i) {
    out.append(value.substr(at, characters[i].first - at));
    out.push_back('X');
    at = characters[i].second;
  }
  out.append(value.substr(at));
  return out;
}

bool is_lower_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }
bool is_label_byte(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// The "[LABEL:0123456789abcdef]" token whose ':' is at `colon`, if the bytes around it are one.
std::optional<Span> token_at(std::string_view text, std::size_t colon) {
  const std::size_t hex_end = colon + 1 + kTokenHexDigits;
  if (hex_end >= text.size() || text[hex_end] != ']') return std::nullopt;
  for (std::size_t i = colon + 1; i < hex_end; ++i) {
    if (!is_lower_hex(text[i])) return std::nullopt;
  }
  std::size_t open = colon;
  while (open > 0 && colon - open < kMaxLabelBytes && is_label_byte(text[open - 1])) --open;
  if (open == colon || open == 0 || text[open - 1] != '[') return std::nullopt;
  return Span{open - 1, hex_end + 1};
}

// The target that spans byte offset `cut` (begins before it and ends after it), if any.
const RedactionTarget* spanning(const std::vector<RedactionTarget>& targets, std::size_t cut) {
  auto after = std::partition_point(targets.begin(), targets.end(),
                                    [cut](const RedactionTarget& t) { return t.begin < cut; });
  if (after == targets.begin()) return nullptr;
  const RedactionTarget& last = *std::prev(after);
  return last.end > cut ? &last : nullptr;
}

}  // namespace

bool overlaps_token(std::string_view text, std::size_t begin, std::size_t end) {
  if (begin >= end || end > text.size()) return false;
  // A token that overlaps [begin, end) has its ':' at most 17 bytes before `begin` (the value
  // starts in its hex part or at its bracket) and less than a label's length after `end`.
  std::size_t colon = begin > kTokenHexDigits + 1 ? begin - kTokenHexDigits - 1 : 0;
  const std::size_t last = std::min(text.size(), end + kMaxLabelBytes + 1);
  for (; colon < last; ++colon) {
    colon = text.find(':', colon);
    if (colon == std::string_view::npos || colon >= last) return false;
    const std::optional<Span> token = token_at(text, colon);
    if (token && token->begin < end && token->end > begin) return true;
  }
  return false;
}

std::string redacted_value(std::string_view value, const RedactionTarget& target,
                           RedactionStyle style, std::string_view token_key) {
  switch (style) {
    case RedactionStyle::kLast4:
      return last4(value);
    case RedactionStyle::kLabel:
      return "[" + target.label + "]";
    case RedactionStyle::kToken: {
      const base::HmacSha256Digest mac = base::hmac_sha256(token_key, target.canonical);
      const std::string hex = base::hex_encode(std::span(mac).first(kTokenHexDigits / 2));
      return "[" + target.label + ":" + hex + "]";
    }
  }
  return std::string(value);
}

std::string label_from_name(std::string_view name) {
  std::string label;
  bool gap = false;
  for (char c : name) {
    if (is_ascii_alnum(c)) {
      if (gap && !label.empty()) label.push_back('_');
      gap = false;
      label.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    } else {
      gap = true;
    }
  }
  if (label.size() > kMaxLabelBytes) {
    label.resize(kMaxLabelBytes);
    if (label.back() == '_') label.pop_back();
  }
  return label;
}

RedactionFinder identifier_finder(const IdentifierCatalogue& catalogue,
                                  std::function<bool(Confidence)> keep) {
  return [&catalogue, keep = std::move(keep)](std::string_view text, std::size_t start,
                                              std::vector<RedactionTarget>& out) {
    std::size_t covered = start;
    for (const IdentifierFinding& finding : catalogue.scan(text, start)) {
      // A number that is both a card and a Virtual ID is two findings of one value: one target.
      if (!keep(finding.confidence) || finding.begin < covered) continue;
      covered = finding.end;
      const IdentifierEntry& entry = catalogue.entry(finding);
      const std::string_view value = text.substr(finding.begin, finding.end - finding.begin);
      out.push_back(RedactionTarget{finding.begin, finding.end, entry.label,
                                    canonical_value(value, entry.canonical_form)});
    }
  };
}

StreamRedactor::StreamRedactor(RedactionFinder finder, RedactionOptions options, RedactionSink sink)
    : finder_(std::move(finder)), options_(options), sink_(std::move(sink)) {
  options_.window_bytes = std::max(options_.window_bytes, kMinWindowBytes);
  window_.reserve(options_.window_bytes);
}

bool StreamRedactor::write(std::string_view bytes) {
  while (!failed_ && !bytes.empty()) {
    const std::size_t room =
        options_.window_bytes - std::min(window_.size(), options_.window_bytes);
    const std::size_t take = std::min(room, bytes.size());
    window_.append(bytes.substr(0, take));
    bytes.remove_prefix(take);
    if (window_.size() >= options_.window_bytes && !settle(false)) failed_ = true;
  }
  return !failed_;
}

bool StreamRedactor::finish() {
  if (!failed_ && !settle(true)) failed_ = true;
  return !failed_;
}

bool StreamRedactor::apply(std::string_view text, std::size_t from, std::size_t to,
                           std::string& out) {
  out.clear();
  bool replaced = false;
  std::size_t at = from;
  for (const RedactionTarget& target : targets_) {
    if (target.end > to) break;
    if (target.begin < at || target.begin >= target.end ||
        overlaps_token(text, target.begin, target.end)) {
      continue;
    }
    out.append(text.substr(at, target.begin - at));
    out.append(redacted_value(text.substr(target.begin, target.end - target.begin), target,
                              options_.style, options_.token_key));
    at = target.end;
    replaced = true;
  }
  out.append(text.substr(at, to - at));
  return replaced;
}

bool StreamRedactor::settle(bool at_end) {
  const std::string_view text = window_;
  targets_.clear();
  finder_(text, start_, targets_);

  std::size_t cut = text.size();
  if (!at_end) {
    const std::size_t horizon = std::min(kMaxHorizonBytes, options_.window_bytes / 4);
    const std::size_t limit = text.size() - horizon;
    const std::size_t floor = start_ + (limit - start_) / 2;
    std::optional<std::size_t> quiet_cut;
    for (std::size_t at = limit; at > floor; --at) {
      if (kQuietBytes.find(text[at - 1]) != std::string_view::npos && !spanning(targets_, at)) {
        quiet_cut = at;
        break;
      }
    }
    if (quiet_cut) {
      cut = *quiet_cut;
    } else if (const RedactionTarget* across = spanning(targets_, limit)) {
      cut = across->begin > start_ ? across->begin : across->end;
    } else {
      cut = limit;
    }
  }

  // The bytes after the cut are seen again when the result is checked, as later context.
  const std::size_t lookahead_end = std::min(text.size(), cut + kContextBytes);
  bool replaced = apply(text, start_, cut, out_);
  for (int round = 0; replaced && round < kMaxExtraRounds; ++round) {
    const std::size_t context_begin = start_ > kContextBytes ? start_ - kContextBytes : 0;
    again_.assign(text.substr(context_begin, start_ - context_begin));
    const std::size_t from = again_.size();
    again_.append(out_);
    const std::size_t to = again_.size();
    again_.append(text.substr(cut, lookahead_end - cut));
    targets_.clear();
    finder_(again_, from, targets_);
    replaced = apply(again_, from, to, out_);
  }
  if (!out_.empty() && !sink_(out_)) return false;

  const std::size_t keep_from = cut > kContextBytes ? cut - kContextBytes : 0;
  window_.erase(0, keep_from);
  start_ = cut - keep_from;
  return true;
}

}  // namespace tolmark::engines
