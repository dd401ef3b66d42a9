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
// Four-digit groups joined by `separator`.
std::string grouped(const std::string& digits, char separator);

std::string aadhaar(unsigned seed);     // 12 digits, first 2-9
std::string virtual_id(unsigned seed);  // 16 digits
std::string card(const std::string& prefix, std::size_t length, unsigned seed);
// A 16-digit number that is both a Luhn-valid Visa number and Verhoeff-valid.
std::string card_and_virtual_id(unsigned seed);

}  // namespace tolmark::engines::examples

#endif  // TOLMARK_TESTS_ENGINES_IDENTIFIER_EXAMPLES_H_
