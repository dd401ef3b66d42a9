// The check algorithms, against check digits computed independently by the example generators
// (identifier_examples.h). Every valid example is generated, never copied from a real
// document; each kind of invalid input is one row.
#include "engines/identifier_checks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/engines/identifier_examples.h"

namespace tolmark::engines {
namespace {

using examples::grouped;
using examples::with_luhn;
using examples::with_verhoeff;

std::string filler(std::size_t length, unsigned seed) { return examples::digits(length, seed); }
std::string aadhaar(unsigned seed) { return examples::aadhaar(seed); }
std::string card(const std::string& prefix, std::size_t length, unsigned seed = 1) {
  return examples::card(prefix, length, seed);
}
std::string gstin(const std::string& state, const std::string& pan, char entity = '1') {
  return examples::with_gstin_check(state + pan + entity + "Z");
}
char mod36_check_character(const std::string& payload) {
  return examples::with_gstin_check(payload).back();
}
char other_digit(char digit) { return digit == '9' ? '0' : static_cast<char>(digit + 1); }

// --- Published examples --------------------------------------------------------------------

TEST(IdentifierChecksTest, TextbookExamples) {
  EXPECT_TRUE(verhoeff_valid("2363"));  // Verhoeff's own example: 236 gets check digit 3
  EXPECT_FALSE(verhoeff_valid("2364"));
  EXPECT_TRUE(luhn_valid("79927398713"));  // ISO/IEC 7812 annex B example
  EXPECT_FALSE(luhn_valid("79927398710"));
}

// --- Verhoeff and Luhn catch what they promise to catch -------------------------------------

TEST(IdentifierChecksTest, VerhoeffCatchesEverySingleErrorAndAdjacentTransposition) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    const std::string number = with_verhoeff(filler(11 + seed % 6, seed));
    ASSERT_TRUE(verhoeff_valid(number)) << number;
    for (std::size_t i = 0; i < number.size(); ++i) {
      std::string changed = number;
      changed[i] = other_digit(changed[i]);
      EXPECT_FALSE(verhoeff_valid(changed)) << changed;
      if (i + 1 < number.size() && number[i] != number[i + 1]) {
        std::string swapped = number;
        std::swap(swapped[i], swapped[i + 1]);
        EXPECT_FALSE(verhoeff_valid(swapped)) << swapped;
      }
    }
  }
}

TEST(IdentifierChecksTest, LuhnCatchesEverySingleError) {
  for (unsigned seed = 0; seed < 40; ++seed) {
    const std::string number = with_luhn(filler(12 + seed % 7, seed));
    ASSERT_TRUE(luhn_valid(number)) << number;
    for (std::size_t i = 0; i < number.size(); ++i) {
      std::string changed = number;
      changed[i] = other_digit(changed[i]);
      EXPECT_FALSE(luhn_valid(changed)) << changed;
    }
  }
}

TEST(IdentifierChecksTest, ChecksRefuseNonDigitsAndTooShortInput) {
  for (const char* text : {"", "0", "12a4", "2363 ", "२३६३"}) {
    EXPECT_FALSE(verhoeff_valid(text)) << text;
    EXPECT_FALSE(luhn_valid(text)) << text;
  }
}

// --- Kinds -------------------------------------------------------------------------------

struct Case {
  std::string name;
  std::string value;
  bool valid;
};

void expect_cases(bool (*check)(std::string_view), const std::vector<Case>& cases) {
  for (const Case& c : cases) EXPECT_EQ(check(c.value), c.valid) << c.name << ": " << c.value;
}

TEST(IdentifierChecksTest, AadhaarNumber) {
  const std::string number = aadhaar(3);
  std::string wrong_check = number;
  wrong_check.back() = other_digit(wrong_check.back());
  const std::string starts_with_one = with_verhoeff("1" + filler(10, 5));
  const std::string starts_with_zero = with_verhoeff("0" + filler(10, 6));
  const std::string starts_with_two = with_verhoeff("2" + filler(10, 7));
  expect_cases(aadhaar_number_valid,
               {
                   {"contiguous", number, true},
                   {"spaces", grouped(number, ' '), true},
                   {"hyphens", grouped(number, '-'), true},
                   {"first digit 2", starts_with_two, true},
                   {"wrong check digit", wrong_check, false},
                   {"first digit 1, check digit right", starts_with_one, false},
                   {"first digit 0, check digit right", starts_with_zero, false},
                   {"eleven digits", with_verhoeff("7" + filler(9, 8)), false},
                   {"thirteen digits", with_verhoeff("7" + filler(11, 9)), false},
                   {"letter in place of a digit", "7" + number.substr(1, 10) + "A", false},
               });
}

TEST(IdentifierChecksTest, AadhaarVirtualId) {
  const std::string vid = with_verhoeff(filler(15, 11));
  std::string wrong_check = vid;
  wrong_check.back() = other_digit(wrong_check.back());
  expect_cases(aadhaar_virtual_id_valid,
               {
                   {"contiguous", vid, true},
                   {"spaces", grouped(vid, ' '), true},
                   {"hyphens", grouped(vid, '-'), true},
                   {"first digit 0 is allowed", with_verhoeff("0" + filler(14, 12)), true},
                   {"wrong check digit", wrong_check, false},
                   {"fifteen digits", with_verhoeff(filler(14, 13)), false},
                   {"twelve digits", aadhaar(14), false},
               });
}

TEST(IdentifierChecksTest, PanHolderType) {
  std::vector<Case> cases;
  for (char type = 'A'; type <= 'Z'; ++type) {
    const bool known = std::string("PCHFATBLJG").find(type) != std::string::npos;
    cases.push_back(
        {std::string("holder type ") + type, std::string("ABC") + type + "K4821Q", known});
  }
  cases.push_back({"lower case, read upper-cased", "abcpk4821q", true});
  cases.push_back({"mixed case", "AbCpK4821q", true});
  cases.push_back({"serial 0000", "ABCPK0000Q", false});
  cases.push_back({"serial 0001", "ABCPK0001Q", true});
  cases.push_back({"serial 9999", "ABCPK9999Q", true});
  cases.push_back({"digit among the letters", "AB1PK4821Q", false});
  cases.push_back({"letter among the digits", "ABCPK48Z1Q", false});
  cases.push_back({"nine characters", "ABCPK4821", false});
  cases.push_back({"eleven characters", "ABCPK4821QQ", false});
  expect_cases(pan_valid, cases);
}

TEST(IdentifierChecksTest, GstinCheckCharacterCatchesEverySingleError) {
  const std::string number = gstin("27", "ABCFK4821Q");
  ASSERT_EQ(gstin_check_character(number.substr(0, 14)), number[14]);
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::size_t i = 0; i < 14; ++i) {
    std::string changed = number.substr(0, 14);
    changed[i] = alphabet[(alphabet.find(changed[i]) + 1) % 36];
    EXPECT_NE(gstin_check_character(changed), number[14]) << changed;
  }
  EXPECT_EQ(gstin_check_character("27ABCFK4821Q1"), std::nullopt);
  EXPECT_EQ(gstin_check_character("27abcfk4821q1z"), std::nullopt);
}

TEST(IdentifierChecksTest, Gstin) {
  const std::string pan = "ABCFK4821Q";
  std::string wrong_check = gstin("29", pan);
  wrong_check.back() = wrong_check.back() == 'A' ? 'B' : 'A';
  std::string no_z = gstin("29", pan);
  no_z[13] = 'Y';
  no_z[14] = mod36_check_character(no_z.substr(0, 14));
  expect_cases(gstin_valid, {
                                {"state 01", gstin("01", pan), true},
                                {"state 38", gstin("38", pan), true},
                                {"state 97, other territory", gstin("97", pan), true},
                                {"state 99, centre jurisdiction", gstin("99", pan), true},
                                {"entity number 9", gstin("24", pan, '9'), true},
                                {"entity letter", gstin("24", pan, 'K'), true},
                                {"company PAN", gstin("33", "ABCCK4821Q"), true},
                                {"state 00", gstin("00", pan), false},
                                {"state 39", gstin("39", pan), false},
                                {"state 96", gstin("96", pan), false},
                                {"state 98", gstin("98", pan), false},
                                {"PAN holder type unknown", gstin("29", "ABCXK4821Q"), false},
                                {"entity number 0", gstin("29", pan, '0'), false},
                                {"no Z, check character right", no_z, false},
                                {"wrong check character", wrong_check, false},
                                {"lower case", "29abcfk4821q1z5", false},
                                {"fourteen characters", gstin("29", pan).substr(0, 14), false},
                            });
}

TEST(IdentifierChecksTest, PaymentCard) {
  std::string wrong_check = card("4", 16);
  wrong_check.back() = other_digit(wrong_check.back());
  expect_cases(payment_card_valid,
               {
                   {"Visa 13", card("4", 13), true},
                   {"Visa 16", card("4", 16), true},
                   {"Visa 19", card("4", 19), true},
                   {"Visa 16 with spaces", grouped(card("4", 16, 2), ' '), true},
                   {"Visa 16 with hyphens", grouped(card("4", 16, 3), '-'), true},
                   {"Mastercard 51", card("51", 16), true},
                   {"Mastercard 55", card("55", 16), true},
                   {"Mastercard 2221", card("2221", 16), true},
                   {"Mastercard 2720", card("2720", 16), true},
                   {"American Express 34", card("34", 15), true},
                   {"American Express 37", card("37", 15), true},
                   {"Diners 36", card("36", 14), true},
                   {"Diners 300", card("300", 14), true},
                   {"Discover 6011", card("6011", 16), true},
                   {"Discover 65, 19 digits", card("65", 19), true},
                   {"JCB 3528", card("3528", 16), true},
                   {"JCB 3589", card("3589", 16), true},
                   {"RuPay 60", card("60", 16), true},
                   {"RuPay 508", card("508", 16), true},
                   {"RuPay 81", card("81", 16), true},
                   {"UnionPay 62", card("62", 17), true},
                   {"Maestro 6759, 13 digits", card("6759", 13), true},
                   {"wrong check digit", wrong_check, false},
                   {"Visa at 14 digits", card("4", 14), false},
                   {"Visa at 15 digits", card("4", 15), false},
                   {"Mastercard 2220", card("2220", 16), false},
                   {"Mastercard 2721", card("2721", 16), false},
                   {"Mastercard 56", card("56", 16), false},
                   {"American Express at 16 digits", card("37", 16), false},
                   {"no network starts with 1", card("1", 16), false},
                   {"no network starts with 9", card("9", 16), false},
                   {"RuPay 60 at 19 digits", card("60", 19), false},
                   {"twelve digits", card("6759", 12), false},
                   {"twenty digits", card("4", 20), false},
               });
}

}  // namespace
}  // namespace tolmark::engines
