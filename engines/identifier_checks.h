// The check algorithms behind the validated identifier kinds: Verhoeff (Aadhaar and its Virtual
// ID), Luhn with the card networks' issuer ranges (payment cards), the PAN holder-type letter
// and the GSTIN structure with its mod-36 check character. Each function takes the value as
// matched, separators (space, hyphen) included where the kind allows them, and never fails:
// anything malformed is simply not valid. Pure functions; safe from any thread.
#ifndef TOLMARK_ENGINES_IDENTIFIER_CHECKS_H_
#define TOLMARK_ENGINES_IDENTIFIER_CHECKS_H_

#include <optional>
#include <string>
#include <string_view>

namespace tolmark::engines {

// True when `digits` (ASCII digits only, at least two) ends in its Verhoeff check digit.
bool verhoeff_valid(std::string_view digits);

// True when `digits` (ASCII digits only, at least two) ends in its Luhn check digit.
bool luhn_valid(std::string_view digits);

// The GSTIN check character for the first fourteen characters (digits and upper-case ASCII
// letters), or nullopt when `payload` is not fourteen such characters.
std::optional<char> gstin_check_character(std::string_view payload);

// The value with ASCII spaces and hyphens removed.
std::string without_separators(std::string_view value);

// 12 digits, the first 2 to 9, Verhoeff check digit last; groups of four may be separated.
bool aadhaar_number_valid(std::string_view value);
// 16 digits, Verhoeff check digit last; groups of four may be separated.
bool aadhaar_virtual_id_valid(std::string_view value);
// Five letters, four digits, a letter; the fourth letter is a known holder type.
bool pan_valid(std::string_view value);
// State code in range, an embedded valid PAN, entity number, the fixed "Z", check character.
bool gstin_valid(std::string_view value);
// 13 to 19 digits (separators allowed) of a known issuer range at one of its lengths, Luhn.
bool payment_card_valid(std::string_view value);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_IDENTIFIER_CHECKS_H_
