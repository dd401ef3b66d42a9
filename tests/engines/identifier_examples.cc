// Check digits from their definitions: Verhoeff from the algebra of the dihedral group D5 (not
// from lookup tables like the engine's), Luhn and the GSTIN mod-36 character from the textbook
// steps.
#include "tests/engines/identifier_examples.h"

#include <array>
#include <string>

namespace tolmark::engines::examples {
namespace {

// The dihedral group D5, its rotations numbered 0-4 and its reflections 5-9, multiplied as
// index arithmetic modulo 5.
int d5_multiply(int a, int b) {
  if (a < 5 && b < 5) return (a + b) % 5;
  if (a < 5) return 5 + (a + b - 5) % 5;
  if (b < 5) return 5 + ((a - 5) - b + 5) % 5;
  return ((a - 5) - (b - 5) + 5) % 5;
}

// The position permutation, cycles (0 1 5 8 9 4 2 7)(3 6), applied `times` times.
int permute(int digit, std::size_t times) {
  constexpr std::array<int, 10> kSigma = {1, 5, 7, 6, 2, 8, 3, 0, 9, 4};
  for (std::size_t i = 0; i < times; ++i) digit = kSigma[digit];
  return digit;
}

}  // namespace

std::string digits(std::size_t length, unsigned seed) {
  std::string out;
  for (std::size_t i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    out.push_back(static_cast<char>('0' + (seed >> 16) % 10));
  }
  return out;
}

std::string with_verhoeff(const std::string& payload) {
  int check = 0;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    check = d5_multiply(check, permute(payload[payload.size() - 1 - i] - '0', (i + 1) % 8));
  }
  int inverse = 0;
  while (d5_multiply(check, inverse) != 0) ++inverse;
  return payload + static_cast<char>('0' + inverse);
}

std::string with_luhn(const std::string& payload) {
  int sum = 0;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    int digit = payload[payload.size() - 1 - i] - '0';
    if (i % 2 == 0) digit = digit * 2 > 9 ? digit * 2 - 9 : digit * 2;
    sum += digit;
  }
  return payload + static_cast<char>('0' + (10 - sum % 10) % 10);
}

std::string with_gstin_check(const std::string& payload) {
  const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int sum = 0;
  for (std::size_t i = 0; i < payload.size(); ++i) {
    const int product = static_cast<int>(alphabet.find(payload[i])) * (i % 2 == 0 ? 1 : 2);
    sum += product / 36 + product % 36;
  }
  return payload + alphabet[(36 - sum % 36) % 36];
}

std::string grouped(const std::string& number, char separator) {
  std::string out;
  for (std::size_t i = 0; i < number.size(); ++i) {
    if (i > 0 && i % 4 == 0) out.push_back(separator);
    out.push_back(number[i]);
  }
  return out;
}

std::string aadhaar(unsigned seed) {
  return with_verhoeff(static_cast<char>('2' + seed % 8) + digits(10, seed));
}

std::string virtual_id(unsigned seed) { return with_verhoeff(digits(15, seed)); }

std::string card(const std::string& prefix, std::size_t length, unsigned seed) {
  return with_luhn(prefix + digits(length - 1 - prefix.size(), seed));
}

std::string card_and_virtual_id(unsigned seed) {
  for (;; ++seed) {
    const std::string payload = "4" + digits(14, seed);
    const std::string number = with_verhoeff(payload);
    if (with_luhn(number.substr(0, 15)) == number) return number;
  }
}

std::string in_script(const std::string& ascii, char32_t zero) {
  std::string out;
  for (char c : ascii) {
    if (c < '0' || c > '9') {
      out.push_back(c);
      continue;
    }
    const char32_t code_point = zero + static_cast<char32_t>(c - '0');
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
  return out;
}

}  // namespace tolmark::engines::examples
