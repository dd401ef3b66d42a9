// Generators of valid identifier examples for the catalogue and redaction tests, computed here
// from the public check algorithms rather than taken from the engine or from real documents.
#ifndef TOLMARK_TESTS_ENGINES_IDENTIFIER_EXAMPLES_H_
#define TOLMARK_TESTS_ENGINES_IDENTIFIER_EXAMPLES_H_

#include <string>

namespace tolmark::engines::examples {

// `length` pseudo-random digits, the same for the same seed.
std::string digits(std::size_t length, unsigned seed);
std::string with_verhoeff(const std::string& payload);
std::string with_luhn(const std::string& payload);
std::string with_gstin_check(const std::string& payload);  // payload: 14 characters
// The code points of the digit zero of two scripts whose ten digits follow it.
inline constexpr char32_t kDevanagariZero = 0x0966;
inline constexpr char32_t kBengaliZero = 0x09E6;
// `ascii` with each ASCII digit written in the script whose zero is `zero` (UTF-8).
std::string in_script(const std::string& ascii, char32_t zero = kDevanagariZero);
// Four-digit groups joined by `separator`.
std::string grouped(const std::string& digits, char separator);

std::string aadhaar(unsigned seed);     // 12 digits, first 2-9
std::string virtual_id(unsigned seed);  // 16 digits
std::string card(const std::string& prefix, std::size_t length, unsigned seed);
// A 16-digit number that is both a Luhn-valid Visa number and Verhoeff-valid.
std::string card_and_virtual_id(unsigned seed);

}  // namespace tolmark::engines::examples

#endif  // TOLMARK_TESTS_ENGINES_IDENTIFIER_EXAMPLES_H_
