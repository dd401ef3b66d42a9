// Check algorithms of the validated identifier kinds, each with the public source of its rule.
//
// Verhoeff: J. Verhoeff, "Error Detecting Decimal Codes", Mathematical Centre Tract 29,
// Amsterdam 1969; the tables are the dihedral group D5 (multiplication), the position
// permutation (1 5 7 6 2 8 3 0 9 4) and its powers. UIDAI's Aadhaar numbering scheme ends both
// the 12-digit Aadhaar number and the 16-digit Virtual ID in a Verhoeff check digit, and never
// issues an Aadhaar number that starts with 0 or 1.
//
// Luhn: ISO/IEC 7812-1, annex B (the "modulus 10, double add double" check digit). The issuer
// ranges and lengths are those the card networks publish for their issuer identification
// numbers (Visa, Mastercard, American Express, Diners Club, Discover, JCB, RuPay, UnionPay,
// Maestro); a Luhn-valid number outside every range is not reported as a card.
//
// PAN: the Income Tax Department's PAN structure: five letters, four digits, a letter; the
// fourth letter is the holder's status: P individual, C company, H Hindu undivided family,
// F firm, A association of persons, T trust, B body of individuals, L local authority,
// J artificial juridical person, G government. The last letter is a check letter whose
// algorithm is not published, so it is not checked.
//
// GSTIN: the GST Network's 15-character format (CGST Rules 2017, rule 10 and Form GST REG-06):
// two-digit state code of the GST state code list (01-38, 97 other territory, 99 centre
// jurisdiction), the holder's PAN, the entity number (1-9 then A-Z), the fixed letter "Z", and
// a check character computed by the Luhn mod N algorithm with N = 36 over the alphabet 0-9A-Z.
//
// Tested by tests/engines/identifier_checks_test.cc.
#include "engines/identifier_checks.h"

#include <array>
#include <cstdint>

namespace tolmark::engines {
namespace {

constexpr std::array<std::array<std::uint8_t, 10>, 10> kVerhoeffMultiply = {{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {1, 2, 3, 4, 0, 6, 7, 8, 9, 5},
    {2, 3, 4, 0, 1, 7, 8, 9, 5, 6},
    {3, 4, 0, 1, 2, 8, 9, 5, 6, 7},
    {4, 0, 1, 2, 3, 9, 5, 6, 7, 8},
    {5, 9, 8, 7, 6, 0, 4, 3, 2, 1},
    {6, 5, 9, 8, 7, 1, 0, 4, 3, 2},
    {7, 6, 5, 9, 8, 2, 1, 0, 4, 3},
    {8, 7, 6, 5, 9, 3, 2, 1, 0, 4},
    {9, 8, 7, 6, 5, 4, 3, 2, 1, 0},
}};

constexpr std::array<std::array<std::uint8_t, 10>, 8> kVerhoeffPermute = {{
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
    {1, 5, 7, 6, 2, 8, 3, 0, 9, 4},
    {5, 8, 0, 3, 7, 9, 6, 1, 4, 2},
    {8, 9, 1, 6, 0, 4, 3, 5, 2, 7},
    {9, 4, 5, 3, 1, 2, 6, 8, 7, 0},
    {4, 2, 8, 6, 5, 7, 3, 9, 0, 1},
    {2, 7, 9, 3, 8, 0, 6, 4, 1, 5},
    {7, 0, 4, 6, 9, 1, 3, 2, 5, 8},
}};

constexpr std::string_view kPanHolderTypes = "PCHFATBLJG";
constexpr std::string_view kGstinAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return !text.empty();
}

// One issuer range: every number whose first prefix-length digits lie in [low, high] (both of
// the same length), at any length whose bit is set in `lengths`.
struct IssuerRange {
  std::string_view low;
  std::string_view high;
  std::uint32_t lengths;
};

constexpr std::uint32_t length_bits(int from, int to) {
  std::uint32_t bits = 0;
  for (int n = from; n <= to; ++n) bits |= 1u << n;
  return bits;
}
constexpr std::uint32_t kLen14To19 = length_bits(14, 19);
constexpr std::uint32_t kLen16To19 = length_bits(16, 19);

constexpr IssuerRange kIssuerRanges[] = {
    {"4", "4", length_bits(13, 13) | length_bits(16, 16) | length_bits(19, 19)},  // Visa
    {"51", "55", length_bits(16, 16)},                                            // Mastercard
    {"2221", "2720", length_bits(16, 16)},                                        // Mastercard
    {"34", "34", length_bits(15, 15)},                                            // Amex
    {"37", "37", length_bits(15, 15)},                                            // Amex
    {"300", "305", kLen14To19},                                                   // Diners
    {"36", "36", kLen14To19},                                                     // Diners
    {"38", "39", kLen16To19},                                                     // Diners
    {"6011", "6011", kLen16To19},                                                 // Discover
    {"644", "649", kLen16To19},                                                   // Discover
    {"65", "65", kLen16To19},                                                     // Discover, RuPay
    {"3528", "3589", kLen16To19},                                                 // JCB, RuPay
    {"60", "60", length_bits(16, 16)},                                            // RuPay
    {"81", "82", length_bits(16, 16)},                                            // RuPay
    {"508", "508", length_bits(16, 16)},                                          // RuPay
    {"62", "62", kLen16To19},                                                     // UnionPay
    {"5018", "5018", length_bits(13, 19)},                                        // Maestro
    {"5020", "5020", length_bits(13, 19)},                                        // Maestro
    {"5038", "5038", length_bits(13, 19)},                                        // Maestro
    {"5893", "5893", length_bits(13, 19)},                                        // Maestro
    {"6304", "6304", length_bits(13, 19)},                                        // Maestro
    {"6759", "6759", length_bits(13, 19)},                                        // Maestro
    {"6761", "6763", length_bits(13, 19)},                                        // Maestro
};

bool in_issuer_range(std::string_view digits) {
  for (const IssuerRange& range : kIssuerRanges) {
    if ((range.lengths & (1u << digits.size())) == 0) continue;
    const std::string_view prefix = digits.substr(0, range.low.size());
    if (prefix >= range.low && prefix <= range.high) return true;
  }
  return false;
}

bool gstin_state_code_known(std::string_view code) {
  const int number = (code[0] - '0') * 10 + (code[1] - '0');
  return (number >= 1 && number <= 38) || number == 97 || number == 99;
}

}  // namespace

bool verhoeff_valid(std::string_view digits) {
  if (digits.size() < 2 || !all_digits(digits)) return false;
  std::uint8_t check = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    const int digit = digits[digits.size() - 1 - i] - '0';
    check = kVerhoeffMultiply[check][kVerhoeffPermute[i % 8][digit]];
  }
  return check == 0;
}

bool luhn_valid(std::string_view digits) {
  if (digits.size() < 2 || !all_digits(digits)) return false;
  int sum = 0;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    int digit = digits[digits.size() - 1 - i] - '0';
    if (i % 2 == 1) {
      digit *= 2;
      if (digit > 9) digit -= 9;
    }
    sum += digit;
  }
  return sum % 10 == 0;
}

std::optional<char> gstin_check_character(std::string_view payload) {
  constexpr int kRadix = 36;
  if (payload.size() != 14) return std::nullopt;
  int sum = 0;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    const std::size_t value = kGstinAlphabet.find(payload[i]);
    if (value == std::string_view::npos) return std::nullopt;
    const int product = static_cast<int>(value) * (i % 2 == 0 ? 1 : 2);
    sum += product / kRadix + product % kRadix;
  }
  return kGstinAlphabet[(kRadix - sum % kRadix) % kRadix];
}

std::string without_separators(std::string_view value) {
  std::string kept;
  kept.reserve(value.size());
  for (char c : value) {
    if (c != ' ' && c != '-') kept.push_back(c);
  }
  return kept;
}

bool aadhaar_number_valid(std::string_view value) {
  const std::string digits = without_separators(value);
  return digits.size() == 12 && digits[0] >= '2' && verhoeff_valid(digits);
}

bool aadhaar_virtual_id_valid(std::string_view value) {
  const std::string digits = without_separators(value);
  return digits.size() == 16 && verhoeff_valid(digits);
}

bool pan_valid(std::string_view value) {
  if (value.size() != 10) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const bool digit_place = i >= 5 && i <= 8;
    if (digit_place ? !is_digit(value[i]) : !is_upper(value[i])) return false;
  }
  return kPanHolderTypes.find(value[3]) != std::string_view::npos;
}

bool gstin_valid(std::string_view value) {
  if (value.size() != 15 || !is_digit(value[0]) || !is_digit(value[1])) return false;
  const char entity = value[12];
  const bool entity_ok = (entity >= '1' && entity <= '9') || is_upper(entity);
  return gstin_state_code_known(value.substr(0, 2)) && pan_valid(value.substr(2, 10)) &&
         entity_ok && value[13] == 'Z' && gstin_check_character(value.substr(0, 14)) == value[14];
}

bool payment_card_valid(std::string_view value) {
  const std::string digits = without_separators(value);
  return digits.size() >= 13 && digits.size() <= 19 && all_digits(digits) &&
         in_issuer_range(digits) && luhn_valid(digits);
}

}  // namespace tolmark::engines
