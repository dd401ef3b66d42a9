// The check algorithms behind the validated identifier kinds: Verhoeff (Aadhaar and its Virtual
// ID), Luhn with the card networks' issuer ranges (payment cards), the PAN holder-type letter
// the GSTIN structure with its mod-36 check character, and the UPI handles of payment service
// providers. Each function takes the value as matched, separators (space, hyphen, colon, dot)
// included where the kind allows them, and never fails:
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

// The value with its group separators (space, hyphen, colon, dot) removed and each decimal
// digit of any script (what the pattern engine's \d matches: Devanagari, Bengali, Tamil, ...)
// written as its ASCII digit; other characters are kept as they are.
std::string without_separators(std::string_view value);

// True when a run of ASCII digits reads as a date and time from its start: YYYYMMDD with a year
// from 1900 to 2099, then, as far as the run goes, hh (00-23), mm and ss (00-59); digits past
// the seconds (fractions) are not looked at. Runs shorter than eight digits never do.
bool reads_as_date_time(std::string_view digits);

// True when `value` is a vehicle mark of the old three-letter series ("DLA 1234") whose figures
// read as a year from 1900 to 2099 ("AND 2003").
bool old_series_mark_reads_as_year(std::string_view value);

// 12 digits, the first 2 to 9, Verhoeff check digit last; groups of four may be separated.
bool aadhaar_number_valid(std::string_view value);
// 16 digits, Verhoeff check digit last; groups of four may be separated.
bool aadhaar_virtual_id_valid(std::string_view value);
// Five letters, four digits (a serial from 0001 to 9999), a letter; the fourth letter is a known
// holder type. Letters in either case: the check reads the value upper-cased.
bool pan_valid(std::string_view value);
// State code in range, an embedded valid PAN, entity number, the fixed "Z", check character;
// letters in either case.
bool gstin_valid(std::string_view value);
// 13 to 19 digits (separators allowed) of a known issuer range at one of its lengths, Luhn.
bool payment_card_valid(std::string_view value);
// A vehicle registration mark of the state/UT series (state code, RTO number, series letters,
// four digits; separators allowed) or of the old three-letter series (three letters, a space,
// four digits) whose first two letters are a state's or union territory's code, or a Bharat (BH)
// series mark (its shape is the pattern's).
bool vehicle_registration_valid(std::string_view value);
// A driving licence number (state code, two-digit RTO code, year of issue, seven digits;
// separators allowed) whose state code is a state's or union territory's and year is 1950-2099.
bool driving_licence_valid(std::string_view value);
// "name@handle" whose handle (any case) is one a payment service provider issues (see
// identifier_checks.cc for the list and its source).
bool upi_handle_known(std::string_view value);

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_IDENTIFIER_CHECKS_H_
