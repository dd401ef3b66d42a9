// Seeded pattern and text generators. See oracle_text_generator.h.
#include "tests/regex/oracle_text_generator.h"

#include <cstdio>

namespace tolmark::regex::testing {
namespace {

// Characters of generated texts, with letters and digits that patterns use given more weight.
constexpr std::string_view kTextAlphabet[] = {"a",
                                              "b",
                                              "k",
                                              "s",
                                              "o",
                                              "r",
                                              "x",
                                              "e",
                                              "A",
                                              "B",
                                              "K",
                                              "S",
                                              "Z",
                                              "0",
                                              "1",
                                              "2",
                                              "5",
                                              "7",
                                              "9",
                                              "\xE0\xA5\xA6",  // U+0966 DEVANAGARI DIGIT ZERO
                                              "\xE0\xA5\xA9",  // U+0969 DEVANAGARI DIGIT THREE
                                              "\xE0\xA5\xAF",  // U+096F DEVANAGARI DIGIT NINE
                                              "\xC2\xA0",      // U+00A0 NO-BREAK SPACE
                                              "\xE2\x80\xA8",  // U+2028 LINE SEPARATOR
                                              "\xCC\x81",      // U+0301 COMBINING ACUTE ACCENT
                                              "\xE2\x80\x8D",  // U+200D ZERO WIDTH JOINER
                                              "\xE2\x84\xAA",  // U+212A KELVIN SIGN
                                              "\xC5\xBF",      // U+017F LATIN SMALL LETTER LONG S
                                              "_",
                                              "@",
                                              ".",
                                              "-",
                                              "/",
                                              "*",
                                              "#",
                                              "'",
                                              "=",
                                              "+",
                                              "%",
                                              "\n",
                                              "\r",
                                              " ",
                                              " ",
                                              "a",
                                              "s",
                                              "k",
                                              "1",
                                              "-",
                                              "@",
                                              ".",
                                              "_",
                                              "S",
                                              "9",
                                              "x"};

// Literal characters of generated patterns: a subset of the text alphabet, so they match.
constexpr std::string_view kPatternLiterals[] = {"a",
                                                 "b",
                                                 "k",
                                                 "s",
                                                 "x",
                                                 "A",
                                                 "K",
                                                 "S",
                                                 "1",
                                                 "9",
                                                 "_",
                                                 "@",
                                                 "-",
                                                 " ",
                                                 "'",
                                                 "=",
                                                 "\xE2\x84\xAA",  // Kelvin sign
                                                 "\xC5\xBF"};     // long s

constexpr std::string_view kEscapedPunctuation[] = {"\\.", "\\*", "\\+", "\\-", "\\\\",
                                                    "\\(", "\\[", "\\?", "\\|"};

constexpr std::string_view kClassEscapes[] = {"\\d", "\\s", "\\w", "\\D", "\\S", "\\W"};

constexpr std::string_view kClassMembers[] = {
    "a-c",
    "k",
    "s",
    "0-9",
    "\\d",
    "\\s",
    "_",
    ".",
    "@",
    "A-Z",
    "x-z",
    "\\w",
    "\xE2\x84\xAA",              // Kelvin sign
    "\xE0\xA5\xA6-\xE0\xA5\xAF"  // Devanagari digits as a code-point range
};

// Tokens of the product rules: keywords in several spellings, vendor prefixes, separators.
constexpr std::string_view kProductTokens[] = {"or",
                                               "OR",
                                               "Or",
                                               "and",
                                               "AND",
                                               "union",
                                               "UNION",
                                               "all",
                                               "ALL",
                                               "select",
                                               "SELECT",
                                               "drop",
                                               "DROP",
                                               "table",
                                               "TABLE",
                                               "database",
                                               "schema",
                                               "truncate",
                                               "TRUNCATE",
                                               "sleep",
                                               "\xC5\xBFleep",
                                               "SLEEP",
                                               "pg_sleep",
                                               "waitfor",
                                               "WAITFOR",
                                               "delay",
                                               "ORDER",
                                               "x_sleep",
                                               "sleeping",
                                               "unionselect",
                                               "AKIA",
                                               "sk-",
                                               "ghp_",
                                               "xoxb-",
                                               "xoxp-",
                                               "xoxz-",
                                               "sk_live_",
                                               "-----BEGIN ",
                                               "RSA",
                                               "OPENSSH",
                                               "EC",
                                               "DSA",
                                               " PRIVATE KEY-----",
                                               "+91",
                                               "@",
                                               "mail",
                                               ".com",
                                               ".c",
                                               "user.name",
                                               "/*",
                                               "*/",
                                               "--",
                                               "#",
                                               "'1'",
                                               "=",
                                               " = ",
                                               "\xE2\x84\xAA"
                                               "EY",
                                               "'",
                                               "ABCDE1234F",
                                               "ABCDE1234",
                                               "PQRST"};

constexpr std::string_view kSeparators[] = {" ",
                                            " ",
                                            " ",
                                            "  ",
                                            "\n",
                                            "\r\n",
                                            "\r",
                                            "-",
                                            ".",
                                            "\xC2\xA0",      // no-break space
                                            "\xE2\x80\xA8",  // line separator
                                            "\xCC\x81",      // combining mark
                                            "_"};

}  // namespace

std::uint64_t OracleGenerator::next() {
  // SplitMix64: tiny, fast and identical on every platform, unlike std:: distributions.
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

int OracleGenerator::below(int n) { return static_cast<int>(next() % static_cast<unsigned>(n)); }

std::string OracleGenerator::random_text(int max_chars) {
  std::string text;
  const int n = below(max_chars + 1);
  for (int i = 0; i < n; ++i) text += pick(kTextAlphabet);
  return text;
}

std::string OracleGenerator::digit_run() {
  std::string run;
  const int n = 1 + below(13);
  for (int i = 0; i < n; ++i) {
    if (chance(10)) {
      run += "\xE0\xA5";  // Devanagari digits U+0966..U+096F share these two bytes
      run += static_cast<char>(0xA6 + below(10));
    } else {
      run += static_cast<char>('0' + below(10));
    }
  }
  return run;
}

std::string OracleGenerator::alnum_run() {
  static constexpr std::string_view kAlnum =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static constexpr std::string_view kUpperDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string_view set = chance(40) ? kUpperDigits : kAlnum;
  // Lengths around the counts of the secret rules: 10, 16, 24, 32, 36 and their neighbours.
  static constexpr int kLengths[] = {1, 3, 5, 9, 10, 15, 16, 17, 24, 31, 32, 33, 36, 37};
  const int n = pick(kLengths);
  std::string run;
  for (int i = 0; i < n; ++i) {
    if (chance(2)) {
      run += chance(50) ? '-' : '_';
    } else {
      run += set[below(static_cast<int>(set.size()))];
    }
  }
  return run;
}

std::string OracleGenerator::product_text() {
  std::string text;
  const int tokens = 1 + below(8);
  for (int i = 0; i < tokens; ++i) {
    switch (below(6)) {
      case 0:
        text += digit_run();
        break;
      case 1:
        text += alnum_run();
        break;
      case 2:
        text += pick(kSeparators);
        break;
      case 3:
        text += pick(kTextAlphabet);
        break;
      default:
        text += pick(kProductTokens);
        break;
    }
    if (chance(50)) text += pick(kSeparators);
  }
  return text;
}

std::string OracleGenerator::bracket_class() {
  std::string out = "[";
  if (chance(25)) out += '^';
  if (chance(15)) out += '-';  // literal at the start
  const int members = 1 + below(3);
  for (int i = 0; i < members; ++i) out += pick(kClassMembers);
  if (chance(15)) out += '-';  // literal at the end
  out += ']';
  return out;
}

std::string OracleGenerator::quantifier() {
  switch (below(10)) {
    case 0:
      return "?";
    case 1:
      return "*";
    case 2:
      return "+";
    case 3:
      return "{" + std::to_string(below(4)) + "}";
    case 4:
      return "{" + std::to_string(below(3)) + ",}";
    case 5: {
      const int low = below(3);
      return "{" + std::to_string(low) + "," + std::to_string(low + below(3)) + "}";
    }
    default:
      return "";
  }
}

std::string OracleGenerator::atom(int depth) {
  const int kind = below(depth > 0 ? 10 : 8);
  switch (kind) {
    case 0:
    case 1:
    case 2:
      return std::string(pick(kPatternLiterals));
    case 3:
      return std::string(pick(kEscapedPunctuation));
    case 4:
      return std::string(pick(kClassEscapes));
    case 5:
      return ".";
    case 6:
    case 7:
      return bracket_class();
    case 8:
      return "(" + alternation(depth - 1) + ")";
    default:
      return "(?:" + alternation(depth - 1) + ")";
  }
}

std::string OracleGenerator::piece(int depth) {
  if (chance(8)) return chance(50) ? "\\b" : "\\B";  // assertions are never quantified here
  return atom(depth) + quantifier();
}

std::string OracleGenerator::sequence(int depth) {
  std::string out;
  const int n = 1 + below(4);
  for (int i = 0; i < n; ++i) out += piece(depth);
  return out;
}

std::string OracleGenerator::alternation(int depth) {
  std::string out = sequence(depth);
  while (chance(25)) out += "|" + sequence(depth);
  return out;
}

std::string OracleGenerator::random_pattern() {
  std::string prefix = chance(20) ? "(?i)" : "";
  return prefix + alternation(2);
}

std::string escape_for_message(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '\\' || c == '"') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buffer[8];
      std::snprintf(buffer, sizeof buffer, "\\x%02X", c);
      out += buffer;
    }
  }
  return out + "\"";
}

}  // namespace tolmark::regex::testing
