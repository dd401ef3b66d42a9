/*
 * Guesses from a column name alone which identifier or rule it holds. words_of cuts the name into
 * lower-case words, and name_hint walks kHints in order, returning the first row whose words
 * appear next to each other in the name. The table's order settles names that match several rows:
 * `pan_mobile` gives kPan, because the "pan" row comes before "mobile".
 */
#include "db/name_hints.h"

#include <string>
#include <vector>

namespace tolmark::db {
namespace {

using engines::IdentifierKind;

// Any byte that is not an ASCII letter or digit ends a word. An upper-case letter splits only
// after a lower-case one, so `panNumber` gives pan and number, while `PANNumber` gives the single
// word pannumber. A digit never splits, so `pan2` stays one word and does not match "pan".
std::vector<std::string> words_of(std::string_view name) {
  std::vector<std::string> words;
  std::string word;
  char previous = 0;
  for (char c : name) {
    const bool lower = c >= 'a' && c <= 'z';
    const bool upper = c >= 'A' && c <= 'Z';
    const bool digit = c >= '0' && c <= '9';
    if (!lower && !upper && !digit) {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
    } else {
      if (upper && previous >= 'a' && previous <= 'z' && !word.empty()) {
        words.push_back(std::move(word));
        word.clear();
      }
      word.push_back(upper ? static_cast<char>(c - 'A' + 'a') : c);
    }
    previous = c;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

struct HintRow {
  std::string_view words;  // one or more words, space-separated, that must follow each other
  NameHint hint;
};

constexpr std::string_view kIdentifiers = "identifiers";

// "e mail" catches `e_mail` and `eMail`, "email" catches `email`, and "birthdate" catches the
// unsplit single word.
const HintRow kHints[] = {
    {"aadhaar", {IdentifierKind::kAadhaar, kIdentifiers, ""}},
    {"aadhar", {IdentifierKind::kAadhaar, kIdentifiers, ""}},
    {"uid", {IdentifierKind::kAadhaar, kIdentifiers, ""}},
    {"uidai", {IdentifierKind::kAadhaar, kIdentifiers, ""}},
    {"vid", {IdentifierKind::kAadhaarVirtualId, kIdentifiers, ""}},
    {"pan", {IdentifierKind::kPan, kIdentifiers, ""}},
    {"gstin", {IdentifierKind::kGstin, kIdentifiers, ""}},
    {"ifsc", {IdentifierKind::kIfsc, kIdentifiers, ""}},
    {"passport", {IdentifierKind::kPassport, kIdentifiers, ""}},
    {"epic", {IdentifierKind::kEpic, kIdentifiers, ""}},
    {"voter", {IdentifierKind::kEpic, kIdentifiers, ""}},
    {"upi", {IdentifierKind::kUpi, kIdentifiers, ""}},
    {"vpa", {IdentifierKind::kUpi, kIdentifiers, ""}},
    {"card number", {IdentifierKind::kPaymentCard, kIdentifiers, ""}},
    {"mobile", {IdentifierKind::kMobile, kIdentifiers, ""}},
    {"phone", {IdentifierKind::kMobile, kIdentifiers, ""}},
    {"msisdn", {IdentifierKind::kMobile, kIdentifiers, ""}},
    {"email", {IdentifierKind::kEmail, kIdentifiers, ""}},
    {"e mail", {IdentifierKind::kEmail, kIdentifiers, ""}},
    {"dob", {std::nullopt, "names", "Date of Birth"}},
    {"birth date", {std::nullopt, "names", "Date of Birth"}},
    {"birthdate", {std::nullopt, "names", "Date of Birth"}},
    {"date of birth", {std::nullopt, "names", "Date of Birth"}},
};

// Splits wanted at each space into needle, then slides it over words, looking for consecutive
// equal words. For words [credit, card, number] and "card number", the match starts at index 1.
bool contains_words(const std::vector<std::string>& words, std::string_view wanted) {
  std::vector<std::string_view> needle;
  while (!wanted.empty()) {
    const std::size_t space = wanted.find(' ');
    needle.push_back(wanted.substr(0, space));
    if (space == std::string_view::npos) break;
    wanted.remove_prefix(space + 1);
  }
  for (std::size_t start = 0; start + needle.size() <= words.size(); ++start) {
    bool all = true;
    for (std::size_t i = 0; i < needle.size() && all; ++i) all = words[start + i] == needle[i];
    if (all) return true;
  }
  return false;
}

}  // namespace

// Returns a copy of the first matching row's hint. Its string_views point at literals, so they
// stay valid.
std::optional<NameHint> name_hint(std::string_view column_name) {
  const std::vector<std::string> words = words_of(column_name);
  for (const HintRow& row : kHints) {
    if (contains_words(words, row.words)) return row.hint;
  }
  return std::nullopt;
}

}  // namespace tolmark::db
