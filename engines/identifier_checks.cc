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
// UPI handles: the part after "@" of a virtual payment address names the payment service
// provider (PSP) bank or app that issued it. The list below is NPCI's published list of UPI
// participants and their handles (npci.org.in, "UPI Live Members" and "Third Party
// Application Providers", with the PSP banks' handles of each app), for the banks and apps with
// the most users; an address with another handle is not reported as a UPI address by default.
//
// Vehicle registration marks and driving licences: the two-letter codes of the states and
// union territories are those the Ministry of Road Transport and Highways notifies for
// registration marks under section 41(6) of the Motor Vehicles Act 1988, with the codes still
// on the road after later changes (OR and OD for Odisha, UA and UK for Uttarakhand, DN and DD,
// TS and TG for Telangana, LA for Ladakh). A mark is the state code, the RTO's number (one or two
// digits), one to three series letters and a four-digit number ("KA 53 ME 3456", "DL3CJI0001");
// a Bharat series mark (Ministry notification G.S.R. 594(E), 2021) is the year of
// registration, "BH", four digits and one or two letters other than I and O. A driving licence
// number, as the Ministry's Sarathi system issues it, is the state code, the two-digit RTO code,
// the four-digit year of issue and a seven-digit serial ("MH14 20110062821").
//
// Marks issued before the Motor Vehicles Act 1988 took effect (1 July 1989) follow the scheme of
// the Motor Vehicles Act 1939: three letters naming the state and the registering office, then
// up to four figures, with no RTO number ("DLA 1234", "MHX 4321"). The 1939 scheme has no
// published list of state letters that still applies; the two letters that open the series are
// read against the two-letter state codes above (S.O. 444(E), 12 June 1989; Delhi's "DLA",
// Maharashtra's "MHX" and Madhya Pradesh's "MPJ" series opened with what became their codes),
// so "DLA 1234" is validated while a series that opened with other letters (Bombay's "BMC") and
// capitals such as "ISO 9001" are rejected as of no state code. The catalogue takes an old mark
// only as plates and papers print it, three letters, a space and four figures, the first not 0
// (numbers were not padded): shorter or padded figures and other separators are mostly names and
// keys of other things ("ARM 64", "APU 0405", "ASN1", "MNG-6181"), and figures that read as a
// year make it a date ("AND 2003"). So an old mark of fewer than four figures is not found.

// Digits of other scripts: Unicode encodes the decimal digits (general category Nd) of every
// script as runs of ten consecutive code points from zero to nine, so a digit's value is its
// distance from the start of its run, modulo ten where runs adjoin.
//
// Tested by tests/engines/identifier_checks_test.cc.
#include "engines/identifier_checks.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "base/utf8.h"
#include "regex/regex.h"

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

// Lower-case, sorted. Bank PSPs' own handles, then the apps' handles at their PSP banks.
constexpr std::string_view kUpiHandles[] = {
    "abfspay",
    "airtel",
    "allbank",
    "andb",
    "apl",
    "aubank",
    "axisb",
    "axisbank",
    "axl",
    "bandhan",
    "barodampay",
    "boi",
    "cboi",
    "centralbank",
    "citi",
    "cnrb",
    "csbpay",
    "cub",
    "dbs",
    "dcb",
    "dlb",
    "equitas",
    "fbl",
    "federal",
    "fifederal",
    "freecharge",
    "hdfcbank",
    "hsbc",
    "ibl",
    "icici",
    "idbi",
    "idfcbank",
    "idfcfirst",
    "ikwik",
    "indbank",
    "indianbank",
    "indus",
    "iob",
    "jio",
    "jkb",
    "jsb",
    "jupiteraxis",
    "kaypay",
    "kbl",
    "kotak",
    "kvb",
    "lvb",
    "mahb",
    "naviaxis",
    "okaxis",
    "okhdfcbank",
    "okicici",
    "oksbi",
    "paytm",
    "pingpay",
    "pnb",
    "postbank",
    "psb",
    "ptaxis",
    "pthdfc",
    "ptsbi",
    "ptyes",
    "rajgovhdfcbank",
    "rapl",
    "rbl",
    "sbi",
    "sc",
    "sib",
    "slc",
    "sliceaxis",
    "tapicici",
    "timecosmos",
    "tjsb",
    "uboi",
    "ucobank",
    "unionbank",
    "unionbankofindia",
    "upi",
    "utbi",
    "vijb",
    "waaxis",
    "wahdfcbank",
    "waicici",
    "wasbi",
    "yapl",
    "ybl",
    "yesbank",
    "yesbankltd",
};

// Sorted.
constexpr std::string_view kStateCodes[] = {
    "AN", "AP", "AR", "AS", "BR", "CG", "CH", "DD", "DL", "DN", "GA", "GJ", "HP", "HR",
    "JH", "JK", "KA", "KL", "LA", "LD", "MH", "ML", "MN", "MP", "MZ", "NL", "OD", "OR",
    "PB", "PY", "RJ", "SK", "TG", "TN", "TR", "TS", "UA", "UK", "UP", "WB",
};

constexpr std::string_view kPanHolderTypes = "PCHFATBLJG";
constexpr std::string_view kGstinAlphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_cased(std::string_view value) {
  std::string out(value);
  for (char& c : out) c = upper(c);
  return out;
}

bool is_separator(char c) { return c == ' ' || c == '-' || c == ':' || c == '.'; }

bool is_decimal_digit(char32_t code_point) {
  static const regex::Regex digit = *regex::Regex::compile(R"(\d)");
  std::string encoded;
  base::append_utf8(code_point, encoded);
  const std::optional<regex::Match> match = digit.find(encoded, 0);
  return match && match->begin == 0 && match->end == encoded.size();
}

// The value of a decimal digit of any script, or -1 (see the head of this file).
int digit_value(char32_t code_point) {
  if (code_point >= '0' && code_point <= '9') return static_cast<int>(code_point - '0');
  if (code_point < 0x80 || !is_decimal_digit(code_point)) return -1;
  char32_t first = code_point;
  while (first > 0 && is_decimal_digit(first - 1)) --first;
  return static_cast<int>((code_point - first) % 10);
}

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
  for (std::size_t at = 0; at < value.size();) {
    const char c = value[at];
    if (static_cast<unsigned char>(c) < 0x80) {
      if (!is_separator(c)) kept.push_back(c);
      ++at;
      continue;
    }
    const base::Utf8Char character = base::decode_utf8_char(value.substr(at));
    const int digit = character.well_formed() ? digit_value(character.code_point) : -1;
    if (digit >= 0) {
      kept.push_back(static_cast<char>('0' + digit));
    } else {
      kept.append(value.substr(at, character.length));
    }
    at += character.length;
  }
  return kept;
}

bool reads_as_date_time(std::string_view digits) {
  if (digits.size() < 8 || !all_digits(digits)) return false;
  auto number = [&](std::size_t at, std::size_t length) {
    int n = 0;
    for (std::size_t i = at; i < at + length; ++i) n = n * 10 + (digits[i] - '0');
    return n;
  };
  const int year = number(0, 4);
  const int month = number(4, 2);
  const int day = number(6, 2);
  if (year < 1900 || year > 2099 || month < 1 || month > 12 || day < 1 || day > 31) return false;
  if (digits.size() >= 10 && number(8, 2) > 23) return false;
  if (digits.size() >= 12 && number(10, 2) > 59) return false;
  if (digits.size() >= 14 && number(12, 2) > 59) return false;
  return true;
}

bool old_series_mark_reads_as_year(std::string_view value) {
  if (value.size() != 8 || value[3] != ' ' || !all_digits(value.substr(4))) return false;
  if (!std::all_of(value.begin(), value.begin() + 3, is_upper)) return false;
  const int year = std::stoi(std::string(value.substr(4)));
  return year >= 1900 && year <= 2099;
}

bool aadhaar_number_valid(std::string_view value) {
  const std::string digits = without_separators(value);
  return digits.size() == 12 && digits[0] >= '2' && verhoeff_valid(digits);
}

bool aadhaar_virtual_id_valid(std::string_view value) {
  const std::string digits = without_separators(value);
  return digits.size() == 16 && verhoeff_valid(digits);
}

bool pan_valid(std::string_view written) {
  if (written.size() != 10) return false;
  const std::string value = upper_cased(written);
  for (std::size_t i = 0; i < value.size(); ++i) {
    const bool digit_place = i >= 5 && i <= 8;
    if (digit_place ? !is_digit(value[i]) : !is_upper(value[i])) return false;
  }
  return kPanHolderTypes.find(value[3]) != std::string_view::npos && value.substr(5, 4) != "0000";
}

bool gstin_valid(std::string_view written) {
  if (written.size() != 15) return false;
  const std::string value = upper_cased(written);
  if (!is_digit(value[0]) || !is_digit(value[1])) return false;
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

bool vehicle_registration_valid(std::string_view value) {
  // The state series and the old series alike open with the state's two letters.
  const std::string mark = without_separators(value);
  if (mark.size() >= 4 && mark.substr(2, 2) == "BH" && is_digit(mark[0])) return true;
  return mark.size() >= 2 &&
         std::binary_search(std::begin(kStateCodes), std::end(kStateCodes), mark.substr(0, 2));
}

bool driving_licence_valid(std::string_view value) {
  const std::string number = without_separators(value);
  if (number.size() != 15 || !all_digits(number.substr(2))) return false;
  const int year = std::stoi(number.substr(4, 4));
  return year >= 1950 && year <= 2099 &&
         std::binary_search(std::begin(kStateCodes), std::end(kStateCodes), number.substr(0, 2));
}

bool upi_handle_known(std::string_view value) {
  const std::size_t at = value.rfind('@');
  if (at == std::string_view::npos) return false;
  std::string handle(value.substr(at + 1));
  for (char& c : handle) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return std::binary_search(std::begin(kUpiHandles), std::end(kUpiHandles), handle);
}

}  // namespace tolmark::engines
