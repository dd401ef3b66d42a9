// The identifier catalogue. Each kind is one row of the table below: display name, category
// label, pattern, check, canonical form, what may surround a value and, for kinds that share
// their shape with another, the words that name them.
//
// The pattern engine has no look-around, so what a value may not be glued to is checked on the
// bytes around each match: a number kind (Aadhaar, Virtual ID, card) is dropped, not reported,
// when a digit group continues it across a space (one to six digits after it; four to six
// before it, as every format's first group has four: "4111 2345 6789 0123" is the end of a
// 16-digit card, while the lone "2" of "b=2 2345 6789 0124" is a number of its own), when it
// follows a "+" (a phone number with its country code) or a "#" (an order number), when "-",
// "/" or "." joins it to a longer token ("ORD-234567890123", "INV/2024/..."), or when a value
// grouped by colons goes on across another colon ("2001:4860:4860::8888"). A longer number next to
// it is a number of its own
// ("2345 6789 0123 9876543210" is an Aadhaar number and a mobile number). A UPI address
// followed by a dot and a letter is the start of an e-mail address, not an address of its own.
// Those drops are part of what the kind looks like, so even --show-rejected never shows them.
// A value whose neighbouring groups do belong to values of their own is reported only when the
// whole run of groups splits into such values, one space between each; otherwise it is rejected
// as inside a longer number: a table of four-digit numbers ("2079 2098 2118 2138 2158 ...")
// offers many three-group splits, and one in ten passes Verhoeff.
// The rules look only at digits, letters and brackets next to the value, which redaction of a
// neighbouring value keeps as they were, so redacting twice finds nothing new.
//
// Overlaps are settled best first: validated and pattern findings before rejected ones; then the
// longer value (the e-mail address "ABCPD1234E@example.com" is one e-mail address, not a PAN;
// of two ways to split a run of digit groups, the one with the longer value wins); then
// validated before pattern; then the kind whose context words stand within 40 bytes before the
// value; then table order. A 16-digit number that passes both the Luhn check in a card issuer's
// range and the Verhoeff check is therefore a Virtual ID when "VID" or "virtual" precedes it, a
// card when a card word does ("card", "debit", "visa", ...), and both kinds when neither does.
//
// Transaction references. Banks and payment apps number their transactions with runs of digits
// too (the UPI reference / UTR of an IMPS or UPI payment and the card networks' retrieval
// reference number have 12, many transaction, order and invoice ids 16), and by chance one in
// ten passes the Verhoeff check of an Aadhaar number or Virtual ID, and one in about twenty-five
// 16-digit ids the Luhn check in a card issuer's range. In a payment log they outnumber real
// identifiers, so a check that passes is not enough there. Such references are written as one
// run of digits and named just before: "UPI Ref No: 412345678901", "UTR 312345678901",
// "Transaction ID: 4123456789012345"; an identifier is usually written in its printed groups or
// named as what it is. So an Aadhaar, Virtual ID or card candidate written without separators is
// rejected as a transaction reference when, on its line, the nearest naming word before it is a
// reference word (utr, rrn, ref, reference, txn, txnid, transaction, order, invoice) ending at
// most 16 bytes before the value, whole words in any case, with only letters, spaces, tabs and
// ordinary punctuation between word and value. A word that names an identifier (aadhaar,
// aadhar, uid, uidai, vid, virtual, card, cc, visa, mastercard, amex, rupay) nearer to the value
// names it that identifier again. Grouped forms are never rejected for their context. The
// stretch between word and value holds no digit, "@" or bracket, so it contains no finding and
// no redacted one: redacting a neighbour never changes this decision, and redacting twice finds
// nothing new.
//
// Date and time. An Aadhaar, Virtual ID or card candidate written as one run of digits that
// reads as a timestamp from its start (YYYYMMDDhhmm[ss], see reads_as_date_time) is rejected as
// a date and time even when its check passes (logs and file names hold them by the thousand,
// and one in ten passes Verhoeff by chance), unless a word naming its kind stands before it.
//
// Mobile numbers have no check. One is validated when it carries its "+91" or trunk "0" prefix
// or a context word (mobile, phone, tel, contact, WhatsApp, ..., in English and Hindi) stands
// within 40 bytes before it; a bare one is rejected as inside a token when it is part of a URL
// or path, joined to a version or token, the text of a Markdown link, or the short form of a
// commit hash whose full form is on the same line (see inside_token); otherwise it is a pattern
// finding.
//
// Digits and case. Aadhaar numbers, Virtual IDs and card numbers are read in the decimal digits of
// any script (\d: Devanagari, Bengali, ...; their checks read the digits' values), Aadhaar numbers
// and Virtual IDs grouped by spaces, hyphens, colons or dots; PAN,
// GSTIN, passport and EPIC in either case, checked and sampled upper-cased. Passport and EPIC have
// no check digit, so a value of theirs not in capitals and not named by its word is rejected
// ("not in capitals") where it reads as a name of another kind: mixed case, a key's value or an
// element's text, a command-line option, or one of a list opening with the same letters
// ("keywords=bug8237352", "<td>bug4011163 bug4026910</td>", the bug ids of a test report).
// PAN, GSTIN, passport and EPIC are codes: not reported when joined to a path or file name
// ("libpr2404a.so"), and rejected as inside a token when their line also holds them as a file
// name ("http/B6641309.java: wrong cookie separator B6641309", a test named after its bug).
//
// The email row is the personal-data sniffer's pattern, unchanged.
// Each check's source is given in identifier_checks.cc; the pattern-only kinds:
// IFSC: Reserve Bank of India, 11 characters: four letters (bank), "0", six letters or digits
//   (branch).
// Indian passport: Ministry of External Affairs, Passport Seva: a letter and seven digits, the
//   first and the last of them never 0 (so "A0006000", a padded counter, is none); not when
//   joined by - / . : to a token with a digit.
// EPIC: Election Commission of India, elector's photo identity card number: three letters and
//   seven digits; not when joined by - / . : to a token with a digit (the spreadsheet range
//   "A1-XFD1048576").
// UPI address: NPCI's virtual payment address, "name@handle", the handle naming the provider;
//   validated when the handle is a payment service provider's (identifier_checks.cc), rejected
//   otherwise ("root@localhost", "git@main").
//
// Thread-safety: immutable after construction. Tested by
// tests/engines/identifier_catalogue_test.cc.
#include "engines/identifier_catalogue.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "engines/identifier_checks.h"

namespace tolmark::engines {
namespace {

enum class Surroundings {
  kWord,    // the pattern's own word boundaries suffice
  kNumber,  // must not continue a longer number or token
  kCode,    // must not be joined by - / . : to a token that holds a digit ("A1-XFD1048576")
  kHandle,  // must not be the start of an e-mail address
  kMobile,  // word boundaries; its confidence depends on its prefix and context (see above)
};

struct EntrySource {
  IdentifierKind kind;
  std::string_view name;
  std::string_view label;
  std::string_view pattern;
  bool (*check)(std::string_view value);
  Rejection failure;  // why a value whose check fails is rejected
  CanonicalForm canonical_form;
  Surroundings surroundings;
  std::string_view context_words[16];  // lower-case; empty when unused
};

// Rows are in IdentifierKind order; the order also breaks the last ties between overlaps.
constexpr EntrySource kEntries[] = {
    {IdentifierKind::kAadhaar,
     "Aadhaar Number",
     "AADHAAR",
     R"(\b\d{4}(?:\d{8}| \d{4} \d{4}|-\d{4}-\d{4}|:\d{4}:\d{4}|\.\d{4}\.\d{4})\b)",
     aadhaar_number_valid,
     Rejection::kCheckFailed,
     CanonicalForm::kWithoutSeparators,
     Surroundings::kNumber,
     {"aadhaar", "aadhar", "uid", "uidai"}},
    {IdentifierKind::kPaymentCard,
     "Payment Card Number",
     "CARD",
     R"(\b(?:\d{13,19}|\d{4} \d{4} \d{4} \d{4}(?: \d{1,3})?)"
     R"(|\d{4}-\d{4}-\d{4}-\d{4}(?:-\d{1,3})?)"
     R"(|\d{4} \d{6} \d{4,5}|\d{4}-\d{6}-\d{4,5})\b)",
     payment_card_valid,
     Rejection::kCheckFailed,
     CanonicalForm::kWithoutSeparators,
     Surroundings::kNumber,
     {"card", "cc", "credit", "debit", "visa", "mastercard", "rupay", "amex", "maestro", "diners",
      "discover", "jcb", "unionpay"}},
    {IdentifierKind::kAadhaarVirtualId,
     "Aadhaar Virtual ID",
     "AADHAAR_VID",
     R"(\b\d{4}(?:\d{12}| \d{4} \d{4} \d{4}|-\d{4}-\d{4}-\d{4}|:\d{4}:\d{4}:\d{4})"
     R"(|\.\d{4}\.\d{4}\.\d{4})\b)",
     aadhaar_virtual_id_valid,
     Rejection::kCheckFailed,
     CanonicalForm::kWithoutSeparators,
     Surroundings::kNumber,
     {"vid", "virtual id", "virtual"}},
    {IdentifierKind::kPan,
     "PAN",
     "PAN",
     R"((?i)\b[A-Z]{5}[0-9]{4}[A-Z]\b)",
     pan_valid,
     Rejection::kCheckFailed,
     CanonicalForm::kUpperCase,
     Surroundings::kCode,
     {"pan", "permanent account"}},
    {IdentifierKind::kGstin,
     "GSTIN",
     "GSTIN",
     R"((?i)\b[0-9]{2}[A-Z]{5}[0-9]{4}[A-Z][0-9A-Z]{3}\b)",
     gstin_valid,
     Rejection::kCheckFailed,
     CanonicalForm::kUpperCase,
     Surroundings::kCode,
     {"gstin", "gst"}},
    {IdentifierKind::kIfsc,
     "IFSC",
     "IFSC",
     R"(\b[A-Z]{4}0[A-Z0-9]{6}\b)",
     nullptr,
     Rejection::kCheckFailed,
     CanonicalForm::kAsWritten,
     Surroundings::kWord,
     {}},
    {IdentifierKind::kPassport,
     "Indian Passport Number",
     "PASSPORT",
     R"((?i)\b[A-Z][1-9][0-9]{5}[1-9]\b)",
     nullptr,
     Rejection::kCheckFailed,
     CanonicalForm::kUpperCase,
     Surroundings::kCode,
     {"passport"}},
    {IdentifierKind::kEpic,
     "EPIC (Voter ID)",
     "EPIC",
     R"((?i)\b[A-Z]{3}[0-9]{7}\b)",
     nullptr,
     Rejection::kCheckFailed,
     CanonicalForm::kUpperCase,
     Surroundings::kCode,
     {"epic", "voter", "elector"}},
    {IdentifierKind::kUpi,
     "UPI Address",
     "UPI",
     R"(\b[a-zA-Z0-9._-]{2,256}@[a-zA-Z]{2,64}\b)",
     upi_handle_known,
     Rejection::kUnknownHandle,
     CanonicalForm::kLowerCase,
     Surroundings::kHandle,
     {}},
    {IdentifierKind::kMobile,
     "Indian Mobile Number",
     "MOBILE",
     R"((?:\+91[-\s]?|\b0?)[6-9]\d{9}\b)",
     nullptr,
     Rejection::kCheckFailed,
     CanonicalForm::kNationalNumber,
     Surroundings::kMobile,
     {"mobile", "mob", "phone", "ph", "tel", "telephone", "contact", "whatsapp", "cell",
      "\u092e\u094b\u092c\u093e\u0907\u0932", "\u092b\u093c\u094b\u0928", "\u092b\u094b\u0928"}},
    {IdentifierKind::kEmail,
     "Email Address",
     "EMAIL",
     R"(\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}\b)",
     nullptr,
     Rejection::kCheckFailed,
     CanonicalForm::kLowerCase,
     Surroundings::kWord,
     {}},
    {IdentifierKind::kVehicleRegistration,
     "Vehicle Registration Number",
     "VEHICLE",
     R"(\b(?:[A-Z]{2}[ -]?[0-9]{1,2}[ -]?[A-Z](?:[ -]?[A-Z]){0,2}[ -]?[0-9]{4})"
     R"(|[2-9][0-9][ -]?BH[ -]?[0-9]{4}[ -]?[A-HJ-NP-Z]{1,2}|[A-Z]{3} [1-9][0-9]{3})\b)",
     vehicle_registration_valid,
     Rejection::kUnknownStateCode,
     CanonicalForm::kWithoutSeparators,
     Surroundings::kCode,
     {}},
    {IdentifierKind::kDrivingLicence,
     "Driving Licence Number",
     "DRIVING_LICENCE",
     R"(\b[A-Z]{2}[ -]?[0-9]{2}[ -]?(?:19|20)[0-9]{2}[ -]?[0-9]{7}\b)",
     driving_licence_valid,
     Rejection::kUnknownStateCode,
     CanonicalForm::kWithoutSeparators,
     Surroundings::kCode,
     {}},
};

constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < std::size(kEntries); ++i) {
    if (static_cast<std::size_t>(kEntries[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_in_kind_order(), "scan finds a row by its kind");

constexpr std::size_t kContextWordReach = 40;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_alnum(char c) { return is_digit(c) || is_alpha(c); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Number kinds are formatted in groups of at most six digits, so a group of one to six digits
// after the value, across one space, continues the same number. Every format's first group has
// four digits, so only a group of four to six digits before the value continues it: a lone
// shorter group in front ("b=2 2345 6789 0124", a row number) is a number of its own.
constexpr std::size_t kMaxDigitGroup = 6;
constexpr std::size_t kMinLeadingGroup = 4;

// Bytes that join a value to the token before or after it: "ORD-2345...", "INV/2024/...",
// "....pdf". A bracket counts as part of a token, so that a neighbour redacted to "[PAN]" still
// joins as "ABCPK4821Q" did, and redacting twice changes nothing.
bool is_joiner(char c) { return c == '-' || c == '/' || c == '.'; }

struct Span {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// What stands next to a number value: nothing that matters, something that always makes it part
// of a longer token, or a digit group across one space that continues it unless that group
// belongs to a value of its own.
struct Neighbours {
  bool joined = false;
  std::optional<Span> group_before;
  std::optional<Span> group_after;
};

Neighbours number_neighbours(std::string_view text, std::size_t begin, std::size_t end) {
  Neighbours n;
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  // A value grouped by colons goes on across one more colon ("2001:4860:4860::8888").
  const bool colon_grouped = text.substr(begin, end - begin).find(':') != std::string_view::npos;
  if (colon_grouped && ((begin > 0 && text[begin - 1] == ':') || at(end) == ':')) {
    n.joined = true;
    return n;
  }
  if (begin > 0) {
    const char before = text[begin - 1];
    const char further = begin > 1 ? text[begin - 2] : '\0';
    if (before == '+' || before == '#' || is_digit(before) ||
        (is_joiner(before) && (is_alnum(further) || further == ']'))) {
      n.joined = true;
    } else if (before == ' ') {
      std::size_t from = begin - 1;
      while (from > 0 && is_digit(text[from - 1])) --from;
      const std::size_t length = begin - 1 - from;
      if (length >= kMinLeadingGroup && length <= kMaxDigitGroup &&
          (from == 0 || !is_alnum(text[from - 1]))) {
        n.group_before = Span{from, begin - 1};
      }
    }
  }
  const char after = at(end);
  const char further = at(end + 1);
  if (is_digit(after) || (is_joiner(after) && (is_alnum(further) || further == '['))) {
    n.joined = true;
  } else if (after == ' ') {
    std::size_t to = end + 1;
    while (to < text.size() && is_digit(text[to])) ++to;
    const std::size_t length = to - end - 1;
    if (length >= 1 && length <= kMaxDigitGroup && !is_alnum(at(to))) {
      n.group_after = Span{end + 1, to};
    }
  }
  return n;
}

bool starts_domain(std::string_view text, std::size_t end) {
  return end + 1 < text.size() && text[end] == '.' && is_alpha(text[end + 1]);
}

bool is_code_joiner(char c) { return c == '-' || c == '/' || c == '.' || c == ':'; }

// True when [begin, end) is joined to a neighbouring run of letters and digits by "/" or "." (a
// path or file name: "r/bug2886870.tex"), or by "-" or ":" to one that holds a digit
// ("A1-XFD1048576", "A1:XFD1048576"); a label such as "EPIC-" joins nothing.
bool joined_to_code(std::string_view text, std::size_t begin, std::size_t end) {
  auto joins = [](char joiner, bool digit_seen, bool alnum_seen) {
    return (joiner == '/' || joiner == '.') ? alnum_seen : digit_seen;
  };
  if (begin > 1 && is_code_joiner(text[begin - 1])) {
    bool digit = false;
    bool alnum = false;
    for (std::size_t i = begin - 1; i > 0 && is_alnum(text[i - 1]); --i) {
      alnum = true;
      digit = digit || is_digit(text[i - 1]);
    }
    if (joins(text[begin - 1], digit, alnum)) return true;
  }
  if (end + 1 < text.size() && is_code_joiner(text[end])) {
    bool digit = false;
    bool alnum = false;
    for (std::size_t i = end + 1; i < text.size() && is_alnum(text[i]); ++i) {
      alnum = true;
      digit = digit || is_digit(text[i]);
    }
    if (joins(text[end], digit, alnum)) return true;
  }
  return false;
}

bool is_hex(char c) { return is_digit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

// A PAN, GSTIN, passport or EPIC written in lower case with only the letters a-f, or a lower-case
// "r" and seven digits, is a piece of hexadecimal (a short commit hash: "aceac0581c",
// "baf8495078") or a Subversion revision ("r1842928"), unless a word naming its kind ("PAN",
// "passport", ...) stands before it; written in capitals it is read as issued.
bool looks_hexadecimal(std::string_view value) {
  if (value.size() == 8 && value[0] == 'r') return true;
  bool lower_letters = false;
  for (char c : value) {
    if (c >= 'A' && c <= 'Z') return false;
    if (!is_hex(c)) return false;
    lower_letters = lower_letters || is_alpha(c);
  }
  return lower_letters;
}

// How far around a value inside_token and names_a_file look for its token and line.
constexpr std::size_t kTokenReach = 256;

// The line around [begin, end), cut at kTokenReach bytes on either side: only the bytes near
// the value are read, so a long line of values costs linear time.
Span line_near(std::string_view text, std::size_t begin, std::size_t end) {
  const std::size_t near_begin = begin > kTokenReach ? begin - kTokenReach : 0;
  const std::size_t near_end = std::min(text.size(), end + kTokenReach);
  const std::size_t feed_before = text.substr(near_begin, begin - near_begin).rfind('\n');
  const std::size_t feed_after = text.substr(end, near_end - end).find('\n');
  return Span{feed_before == std::string_view::npos ? near_begin : near_begin + feed_before + 1,
              feed_after == std::string_view::npos ? near_end : end + feed_after};
}

// True when the code [begin, end) is also written elsewhere on its line as the name of a file or
// part of a path ("sun/net/www/http/B6641309.java: wrong separator B6641309", a test named after
// its bug): it names that file or test, not a person's document.
bool names_a_file(std::string_view text, std::size_t begin, std::size_t end) {
  const Span line = line_near(text, begin, end);
  const std::string_view value = text.substr(begin, end - begin);
  for (std::size_t found = text.substr(0, line.end).find(value, line.begin);
       found != std::string_view::npos; found = text.substr(0, line.end).find(value, found + 1)) {
    if (found == begin) continue;
    const bool whole =
        (found == 0 || !is_alnum(text[found - 1])) &&
        (found + value.size() >= text.size() || !is_alnum(text[found + value.size()]));
    if (whole && joined_to_code(text, found, found + value.size())) return true;
  }
  return false;
}

// True when a code of letters and digits [begin, end), not written in capitals, reads as the name
// of something else rather than a document typed into a form: its letters mix the cases
// ("Bug6543842"); it is a key's value or an element's text ("keywords=bug8237352",
// "<td>bug0000000</td>"); it follows the "-" that opens a command-line option ("-w9999999"); or
// a neighbouring word, one space away, opens with the same letters and a digit (a list of names
// in one scheme: "bug4011163 bug4026910").
bool named_otherwise(std::string_view text, std::size_t begin, std::size_t end) {
  const std::string_view value = text.substr(begin, end - begin);
  const bool upper =
      std::any_of(value.begin(), value.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  const bool lower =
      std::any_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  if (upper && lower) return true;
  const char before = begin > 0 ? text[begin - 1] : '\0';
  if (before == '=' || before == '>') return true;
  if (before == '-' && (begin < 2 || std::isspace(static_cast<unsigned char>(text[begin - 2])))) {
    return true;
  }
  const std::size_t letters =
      static_cast<std::size_t>(std::find_if(value.begin(), value.end(), is_digit) - value.begin());
  auto opens_alike = [&](std::size_t word) {
    return word + letters < text.size() &&
           text.compare(word, letters, value.substr(0, letters)) == 0 &&
           is_digit(text[word + letters]);
  };
  if (end < text.size() && text[end] == ' ' && opens_alike(end + 1)) return true;
  if (begin > 1 && text[begin - 1] == ' ') {
    std::size_t word = begin - 1;
    while (word > 0 && is_alnum(text[word - 1])) --word;
    if (word < begin - 1 && opens_alike(word)) return true;
  }
  return false;
}

// True when a value has no lower-case letter: EPIC and passport numbers are issued in capitals.
bool in_capitals(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

// True when a bare mobile number [begin, end) is part of something else: a URL or path (a "/"
// before it, "://" in its whitespace-delimited token), a version or token it is joined to by
// - . _ : (with a letter or digit beyond), the text of a Markdown link ("[`7455597815`](..."),
// or the start of a longer hexadecimal token elsewhere on its line (the short form of a commit
// hash whose full form the line also holds), all within kTokenReach bytes of it.
bool inside_token(std::string_view text, std::size_t begin, std::size_t end) {
  auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };
  const char before = begin > 0 ? text[begin - 1] : '\0';
  const char further = begin > 1 ? text[begin - 2] : '\0';
  if (before == '/' || before == '\\') return true;
  auto joiner = [](char c) { return c == '-' || c == '.' || c == '_' || c == ':'; };
  if (joiner(before) && is_alnum(further)) return true;
  if ((joiner(at(end)) || at(end) == '/') && is_alnum(at(end + 1))) return true;
  const std::size_t after_quote = at(end) == '`' ? end + 1 : end;
  if (at(after_quote) == ']' && at(after_quote + 1) == '(') return true;
  const Span near_line = line_near(text, begin, end);
  const std::size_t line_begin = near_line.begin;
  const std::size_t line_end = near_line.end;
  std::size_t token_begin = begin;
  while (token_begin > line_begin &&
         !std::isspace(static_cast<unsigned char>(text[token_begin - 1])))
    --token_begin;
  std::size_t token_end = end;
  while (token_end < line_end && !std::isspace(static_cast<unsigned char>(text[token_end])))
    ++token_end;
  if (text.substr(token_begin, token_end - token_begin).find("://") != std::string_view::npos) {
    return true;
  }
  const std::string_view value = text.substr(begin, end - begin);
  const std::string_view line = text.substr(line_begin, line_end - line_begin);
  for (std::size_t found = line.find(value); found != std::string_view::npos;
       found = line.find(value, found + 1)) {
    const std::size_t next = found + value.size();
    const bool starts_token = found == 0 || !is_alnum(line[found - 1]);
    if (starts_token && next < line.size() && is_hex(line[next])) return true;
  }
  return false;
}

bool context_word_before(const EntrySource& source, std::string_view text, std::size_t begin) {
  const std::size_t from = begin > kContextWordReach ? begin - kContextWordReach : 0;
  std::string window;
  window.reserve(begin - from);
  for (std::size_t i = from; i < begin; ++i) window.push_back(lower(text[i]));
  for (std::string_view word : source.context_words) {
    if (word.empty()) continue;
    for (std::size_t at = window.find(word); at != std::string::npos;
         at = window.find(word, at + 1)) {
      const bool starts_word =
          at == 0 ? from == 0 || !is_alpha(text[from - 1]) : !is_alpha(window[at - 1]);
      const std::size_t after = at + word.size();
      const bool ends_word = after >= window.size() || !is_alpha(window[after]);
      if (starts_word && ends_word) return true;
    }
  }
  return false;
}

// Words that name a transaction reference or an identifier, lower-case (see the head of this
// file); a word is a run of ASCII letters with no letter or digit on either side.
constexpr std::string_view kReferenceWords[] = {"utr",   "rrn",         "ref",   "reference", "txn",
                                                "txnid", "transaction", "order", "invoice"};
constexpr std::string_view kIdentifierWords[] = {"aadhaar", "aadhar",     "uid",  "uidai",
                                                 "vid",     "virtual",    "card", "cc",
                                                 "visa",    "mastercard", "amex", "rupay"};
// Words that name a version-control commit, whose short hashes are sometimes all digits
// ("(merge 7328482253 ew/repack... later to maint)", "cherry-pick 813066946968").
constexpr std::string_view kCommitWords[] = {"commit", "merge", "pick",     "revert",   "sha",
                                             "hash",   "rev",   "revision", "changeset"};
constexpr std::size_t kReferenceWordReach = 16;

// The kinds whose digit runs a transaction reference may pass for.
bool may_be_reference(IdentifierKind kind, std::string_view value) {
  const bool digits_only = std::all_of(value.begin(), value.end(), is_digit);
  return digits_only &&
         (kind == IdentifierKind::kAadhaar || kind == IdentifierKind::kAadhaarVirtualId ||
          kind == IdentifierKind::kPaymentCard);
}

// Bytes that may stand between a reference word and the value besides letters.
bool between_word_and_value(char c) {
  return std::string_view(" \t.:,;-_#=/()'\"*|").find(c) != std::string_view::npos;
}

template <std::size_t N>
bool one_of(std::string_view word, const std::string_view (&words)[N]) {
  return std::find(std::begin(words), std::end(words), word) != std::end(words);
}

// What the nearest naming word before `begin` (see the head of this file) names, within reach:
// a transaction reference, a commit, or nothing that matters (kNone; also for an identifier
// word).
Rejection named_as_other_number(std::string_view text, std::size_t begin) {
  std::size_t at = begin;  // the bytes in [at, begin) are letters and allowed punctuation
  std::string word;
  while (at > 0 && begin - at <= kReferenceWordReach) {
    const char c = text[at - 1];
    if (!is_alpha(c)) {
      if (!between_word_and_value(c)) return Rejection::kNone;
      --at;
      continue;
    }
    const std::size_t end = at;
    while (at > 0 && is_alpha(text[at - 1])) --at;
    // A word glued to a digit, or to the "." or "@" of an address it ends, names nothing.
    const char before = at > 0 ? text[at - 1] : ' ';
    if (is_digit(before) || before == '.' || before == '@') continue;
    word.clear();
    for (std::size_t i = at; i < end; ++i) word.push_back(lower(text[i]));
    if (one_of(word, kIdentifierWords)) return Rejection::kNone;
    if (one_of(word, kReferenceWords)) return Rejection::kTransactionReference;
    if (one_of(word, kCommitWords)) return Rejection::kCommitHash;
  }
  return Rejection::kNone;
}

int rank(Confidence confidence) {
  switch (confidence) {
    case Confidence::kValidated:
      return 0;
    case Confidence::kPattern:
      return 1;
    case Confidence::kLow:
    case Confidence::kPlaceholder:
    case Confidence::kRejected:
      return 2;
  }
  return 2;
}

struct Candidate {
  IdentifierFinding finding;
  bool named_by_context = false;
};

bool twin_kinds(const IdentifierFinding& a, const IdentifierFinding& b) {
  const auto card = static_cast<std::size_t>(IdentifierKind::kPaymentCard);
  const auto vid = static_cast<std::size_t>(IdentifierKind::kAadhaarVirtualId);
  return (a.entry == card && b.entry == vid) || (a.entry == vid && b.entry == card);
}

// Best first, each kept only if it overlaps none kept before; returned in text order.
std::vector<IdentifierFinding> without_overlaps(std::vector<Candidate> candidates) {
  std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
    const bool a_reported = a.finding.confidence != Confidence::kRejected;
    const bool b_reported = b.finding.confidence != Confidence::kRejected;
    if (a_reported != b_reported) return a_reported;
    const std::size_t a_size = a.finding.end - a.finding.begin;
    const std::size_t b_size = b.finding.end - b.finding.begin;
    if (a_size != b_size) return a_size > b_size;
    if (rank(a.finding.confidence) != rank(b.finding.confidence)) {
      return rank(a.finding.confidence) < rank(b.finding.confidence);
    }
    if (a.named_by_context != b.named_by_context) return a.named_by_context;
    if (a.finding.entry != b.finding.entry) return a.finding.entry < b.finding.entry;
    return a.finding.begin < b.finding.begin;
  });
  std::map<std::size_t, Candidate> chosen;  // by begin
  for (const Candidate& candidate : candidates) {
    const IdentifierFinding& f = candidate.finding;
    auto next = chosen.lower_bound(f.begin);
    if (next != chosen.end() && next->second.finding.begin < f.end) continue;
    if (next != chosen.begin() && std::prev(next)->second.finding.end > f.begin) continue;
    chosen.emplace(f.begin, candidate);
  }
  std::vector<IdentifierFinding> findings;
  findings.reserve(chosen.size());
  for (const auto& [begin, kept] : chosen) findings.push_back(kept.finding);
  // A valid card that is also a valid Virtual ID, with no word naming either, is both.
  for (const Candidate& candidate : candidates) {
    const IdentifierFinding& f = candidate.finding;
    const auto kept = chosen.find(f.begin);
    if (kept == chosen.end() || !twin_kinds(kept->second.finding, f)) continue;
    const IdentifierFinding& other = kept->second.finding;
    if (other.end == f.end && f.confidence == Confidence::kValidated &&
        other.confidence == Confidence::kValidated && !candidate.named_by_context &&
        !kept->second.named_by_context) {
      findings.push_back(f);
    }
  }
  std::sort(findings.begin(), findings.end(), [](const auto& a, const auto& b) {
    return a.begin != b.begin ? a.begin < b.begin : a.entry < b.entry;
  });
  return findings;
}

// Validated and pattern candidates in order of their first byte, to ask whether a digit group
// belongs to a value of its own.
class ValueSpans {
 public:
  explicit ValueSpans(std::vector<Span> spans) : spans_(std::move(spans)) {
    std::sort(spans_.begin(), spans_.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
  }

  // True when `group` is absent or lies inside one of the spans that does not overlap `value`.
  bool own_value(const std::optional<Span>& group, const IdentifierFinding& value) const {
    if (!group) return true;
    auto it = std::partition_point(spans_.begin(), spans_.end(),
                                   [&](const Span& s) { return s.begin <= group->begin; });
    // A value holding a digit group starts at most this far before it (a long e-mail address
    // may start further back; then the group is simply not recognised as its own value).
    constexpr std::size_t kReach = 1024;
    while (it != spans_.begin()) {
      const Span& s = *--it;
      if (group->begin - s.begin > kReach) break;
      const bool overlaps_value = s.begin < value.end && value.begin < s.end;
      if (s.end >= group->end && !overlaps_value) return true;
    }
    return false;
  }

  // True when [from, to) is empty or these values cover it end to end, one space between each
  // and the next: "4111 1111 1111 1111 2345 6789 0123" is a card and an Aadhaar number.
  bool cover(std::size_t from, std::size_t to) const {
    if (from >= to) return true;
    std::vector<std::size_t> reached{from};  // where a value may start, in increasing order
    auto it = std::partition_point(spans_.begin(), spans_.end(),
                                   [&](const Span& s) { return s.begin < from; });
    for (; it != spans_.end() && it->begin < to; ++it) {
      if (it->end > to || !std::binary_search(reached.begin(), reached.end(), it->begin)) continue;
      if (it->end == to) return true;
      const auto next = std::lower_bound(reached.begin(), reached.end(), it->end + 1);
      if (next == reached.end() || *next != it->end + 1) reached.insert(next, it->end + 1);
    }
    return false;
  }

 private:
  std::vector<Span> spans_;
};

// The run of digit groups, joined by single spaces, that the number value [begin, end) is part
// of: groups of four to six digits before it, of one to six after it (see number_neighbours),
// within kRunReach bytes, so that a long line of numbers costs linear time.
constexpr std::size_t kRunReach = 1024;

Span digit_group_run(std::string_view text, std::size_t begin, std::size_t end) {
  Span run{begin, end};
  while (run.begin > 1 && text[run.begin - 1] == ' ' && begin - run.begin < kRunReach) {
    std::size_t from = run.begin - 1;
    while (from > 0 && is_digit(text[from - 1])) --from;
    const std::size_t length = run.begin - 1 - from;
    if (length < kMinLeadingGroup || length > kMaxDigitGroup) break;
    if (from > 0 && is_alnum(text[from - 1])) break;
    run.begin = from;
  }
  while (run.end < text.size() && text[run.end] == ' ' && run.end - end < kRunReach) {
    std::size_t to = run.end + 1;
    while (to < text.size() && is_digit(text[to])) ++to;
    const std::size_t length = to - run.end - 1;
    if (length < 1 || length > kMaxDigitGroup) break;
    if (to < text.size() && is_alnum(text[to])) break;
    run.end = to;
  }
  return run;
}

}  // namespace

std::string_view rejection_name(Rejection rejection) {
  switch (rejection) {
    case Rejection::kNone:
      return "";
    case Rejection::kCheckFailed:
      return "check failed";
    case Rejection::kUnknownHandle:
      return "unknown handle";
    case Rejection::kUnknownStateCode:
      return "unknown state code";
    case Rejection::kTransactionReference:
      return "transaction reference";
    case Rejection::kDateTime:
      return "date and time";
    case Rejection::kInsideToken:
      return "inside a token";
    case Rejection::kCommitHash:
      return "commit hash";
    case Rejection::kChanceRate:
      return "chance rate";
    case Rejection::kInsideLongerNumber:
      return "inside a longer number";
    case Rejection::kNotInCapitals:
      return "not in capitals";
  }
  return "";
}

bool masked_by_redaction(Confidence confidence, Rejection rejection) {
  if (confidence != Confidence::kRejected) return true;
  switch (rejection) {
    case Rejection::kNone:  // a rejection whose reason went missing: mask rather than leak
    case Rejection::kTransactionReference:
    case Rejection::kDateTime:
    case Rejection::kInsideToken:
    case Rejection::kCommitHash:
    case Rejection::kChanceRate:
    case Rejection::kInsideLongerNumber:
    case Rejection::kNotInCapitals:
      return true;
    case Rejection::kCheckFailed:
    case Rejection::kUnknownHandle:
    case Rejection::kUnknownStateCode:
      return false;
  }
  return true;
}

std::string_view confidence_name(Confidence confidence) {
  switch (confidence) {
    case Confidence::kValidated:
      return "validated";
    case Confidence::kPattern:
      return "pattern";
    case Confidence::kRejected:
      return "rejected";
    case Confidence::kLow:
      return "low";
    case Confidence::kPlaceholder:
      return "placeholder";
  }
  return "pattern";
}

IdentifierCatalogue::IdentifierCatalogue() {
  entries_.reserve(std::size(kEntries));
  for (const EntrySource& source : kEntries) {
    // Every row's pattern compiles (the catalogue test checks them all), so no row is lost.
    if (auto pattern = regex::Regex::compile(source.pattern)) {
      entries_.push_back(IdentifierEntry{source.kind, std::string(source.name),
                                         std::string(source.label), std::move(*pattern),
                                         source.check, source.canonical_form});
    }
  }
}

std::vector<std::string> IdentifierCatalogue::entry_names() {
  std::vector<std::string> names;
  for (const EntrySource& source : kEntries) names.emplace_back(source.name);
  return names;
}

std::vector<IdentifierFinding> IdentifierCatalogue::scan(std::string_view text, std::size_t start,
                                                         std::uint64_t may_match) const {
  struct Conditional {
    Candidate candidate;
    Neighbours neighbours;
  };
  std::vector<Candidate> candidates;
  std::vector<Conditional> conditionals;
  for (std::size_t index = 0; index < entries_.size(); ++index) {
    if (index < 64 && ((may_match >> index) & 1) == 0) continue;
    const IdentifierEntry& entry = entries_[index];
    const EntrySource& source = kEntries[static_cast<std::size_t>(entry.kind)];
    for (std::size_t at = start; at < text.size();) {
      const std::optional<regex::Match> match = entry.pattern.find(text, at);
      if (!match) break;
      at = match->end;
      // A match dropped for what surrounds it does not hide the matches that overlap it: the
      // search goes on from its second byte, as if it had never been found.
      Neighbours neighbours;
      if (source.surroundings == Surroundings::kNumber) {
        neighbours = number_neighbours(text, match->begin, match->end);
        if (neighbours.joined) {
          at = match->begin + 1;
          continue;
        }
      } else if ((source.surroundings == Surroundings::kHandle &&
                  starts_domain(text, match->end)) ||
                 (source.surroundings == Surroundings::kCode &&
                  joined_to_code(text, match->begin, match->end))) {
        at = match->begin + 1;
        continue;
      }
      const std::string_view value = text.substr(match->begin, match->size());
      Confidence confidence = entry.check == nullptr ? Confidence::kPattern
                              : entry.check(value)   ? Confidence::kValidated
                                                     : Confidence::kRejected;
      Rejection rejection = confidence == Confidence::kRejected ? source.failure : Rejection::kNone;
      if (confidence == Confidence::kValidated && may_be_reference(entry.kind, value)) {
        if (reads_as_date_time(value) && !context_word_before(source, text, match->begin)) {
          confidence = Confidence::kRejected;
          rejection = Rejection::kDateTime;
        } else if (const Rejection named = named_as_other_number(text, match->begin);
                   named != Rejection::kNone) {
          confidence = Confidence::kRejected;
          rejection = named;
        }
      }
      if (entry.kind == IdentifierKind::kVehicleRegistration &&
          confidence == Confidence::kValidated && old_series_mark_reads_as_year(value)) {
        confidence = Confidence::kRejected;
        rejection = Rejection::kDateTime;
      }
      if (source.surroundings == Surroundings::kMobile) {
        // A trunk "0" is a prefix only where the number stands on its own ("3.0907891417...").
        if (value[0] == '+' || context_word_before(source, text, match->begin)) {
          confidence = Confidence::kValidated;
        } else if (inside_token(text, match->begin, match->end)) {
          confidence = Confidence::kRejected;
          rejection = Rejection::kInsideToken;
        } else if (value[0] == '0') {
          confidence = Confidence::kValidated;
        } else if (named_as_other_number(text, match->begin) == Rejection::kCommitHash) {
          confidence = Confidence::kRejected;
          rejection = Rejection::kCommitHash;
        }
      } else if (source.canonical_form == CanonicalForm::kUpperCase &&
                 confidence != Confidence::kRejected && looks_hexadecimal(value) &&
                 !context_word_before(source, text, match->begin)) {
        confidence = Confidence::kRejected;
        rejection = Rejection::kInsideToken;
      }
      // A code with no check digit has only its shape. Written in lower or mixed case, that shape
      // is a bug or ticket name ("keywords=bug8237352", "Bug6543842") or an option ("-w9999999")
      // far more often than a document typed into a form, unless its name stands before it.
      if (source.surroundings == Surroundings::kCode && confidence != Confidence::kRejected &&
          !context_word_before(source, text, match->begin)) {
        if (entry.check == nullptr && !in_capitals(value) &&
            named_otherwise(text, match->begin, match->end)) {
          confidence = Confidence::kRejected;
          rejection = Rejection::kNotInCapitals;
        } else if (names_a_file(text, match->begin, match->end)) {
          confidence = Confidence::kRejected;
          rejection = Rejection::kInsideToken;
        }
      }
      const Candidate candidate{
          IdentifierFinding{index, match->begin, match->end, confidence, rejection},
          context_word_before(source, text, match->begin)};
      if (neighbours.group_before || neighbours.group_after) {
        conditionals.push_back(Conditional{candidate, neighbours});
        at = match->begin + 1;
      } else {
        candidates.push_back(candidate);
      }
    }
  }
  if (!conditionals.empty()) {
    // A digit group that belongs to a value of its own does not continue this one: in
    // "4111 1111 1111 1111 2345 6789 0123" the card ends where the Aadhaar number begins,
    // while in a bare "4111 1111 1111 1111" the last group belongs to no value but the card.
    std::vector<Span> spans;
    for (const Candidate& c : candidates) {
      if (c.finding.confidence != Confidence::kRejected) {
        spans.push_back(Span{c.finding.begin, c.finding.end});
      }
    }
    for (const Conditional& c : conditionals) {
      if (c.candidate.finding.confidence != Confidence::kRejected) {
        spans.push_back(Span{c.candidate.finding.begin, c.candidate.finding.end});
      }
    }
    const ValueSpans values(std::move(spans));
    for (const Conditional& c : conditionals) {
      if (!values.own_value(c.neighbours.group_before, c.candidate.finding) ||
          !values.own_value(c.neighbours.group_after, c.candidate.finding)) {
        continue;
      }
      // The rest of the run must split into values too. A table of four-digit numbers
      // ("2079 2098 2118 2138 2158 ...") offers many ways to pick three groups, and one in ten
      // passes Verhoeff; the values that leave groups over are pieces of a longer number.
      Candidate candidate = c.candidate;
      IdentifierFinding& f = candidate.finding;
      const Span run = digit_group_run(text, f.begin, f.end);
      if (f.confidence != Confidence::kRejected &&
          !(values.cover(run.begin, f.begin - (f.begin > run.begin ? 1 : 0)) &&
            values.cover(f.end + (run.end > f.end ? 1 : 0), run.end))) {
        f.confidence = Confidence::kRejected;
        f.rejection = Rejection::kInsideLongerNumber;
      }
      candidates.push_back(candidate);
    }
  }
  return without_overlaps(std::move(candidates));
}

std::string canonical_value(std::string_view value, CanonicalForm form) {
  switch (form) {
    case CanonicalForm::kWithoutSeparators:
      return without_separators(value);
    case CanonicalForm::kNationalNumber: {
      // The national number is the last ten digits and starts with an ASCII 6 to 9; whatever
      // precedes it ("+91", "+91 ", "+91-", "+91" and a no-break space, a trunk "0") is the
      // prefix.
      std::size_t at = 0;
      if (value.substr(0, 3) == "+91") {
        at = 3;
        while (at < value.size() && !(value[at] >= '6' && value[at] <= '9')) ++at;
      } else if (value.substr(0, 1) == "0") {
        at = 1;
      }
      return std::string(value.substr(at));
    }
    case CanonicalForm::kUpperCase: {
      std::string raised(value);
      for (char& c : raised) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
      return raised;
    }
    case CanonicalForm::kLowerCase: {
      std::string lowered(value);
      for (char& c : lowered) c = lower(c);
      return lowered;
    }
    case CanonicalForm::kAsWritten:
      break;
  }
  return std::string(value);
}

}  // namespace tolmark::engines
