// Seeded pattern and text generators. See oracle_text_generator.h.
#include "tests/regex/oracle_text_generator.h"

#include <cstdio>

namespace tolmark::regex::testing {
namespace {

// Characters of generated texts, with letters and digits that patterns use given more weight.
// clang-format off
constexpr std::string_view kTextAlphabet[] = {
    "a", "b", "k", "s", "o", "r", "x", "e", "A", "B", "K", "S", "Z", "0", "1", "2", "5", "7", "9",
    "\xE0\xA5\xA6",  // U+0966 DEVANAGARI DIGIT ZERO
    "\xE0\xA5\xA9",  // U+0969 DEVANAGARI DIGIT THREE
    "\xE0\xA5\xAF",  // U+096F DEVANAGARI DIGIT NINE
    "\xC2\xA0",      // U+00A0 NO-BREAK SPACE
    "\xE2\x80\xA8",  // U+2028 LINE SEPARATOR
    "\xCC\x81",      // U+0301 COMBINING ACUTE ACCENT
    "\xE2\x80\x8D",  // U+200D ZERO WIDTH JOINER
    "\xE2\x84\xAA",  // U+212A KELVIN SIGN
    "\xC5\xBF",      // U+017F LATIN SMALL LETTER LONG S
    "_", "@", ".", "-", "/", "*", "#", "'", "=", "+", "%", "\n", "\r", " ", " ",
    "a", "s", "k", "1", "-", "@", ".", "_", "S", "9", "x"};

// Literal characters of generated patterns: a subset of the text alphabet, so they match.
constexpr std::string_view kPatternLiterals[] = {
    "a", "b", "k", "s", "x", "A", "K", "S", "1", "9", "_", "@", "-", " ", "'", "=",
    "\xE2\x84\xAA",  // Kelvin sign
    "\xC5\xBF"};     // long s

constexpr std::string_view kEscapedPunctuation[] = {
    "\\.", "\\*", "\\+", "\\-", "\\\\", "\\(", "\\[", "\\?", "\\|", "\\]", "\\n", "\\r"};

constexpr std::string_view kClassEscapes[] = {"\\d", "\\s", "\\w", "\\D", "\\S", "\\W"};

constexpr std::string_view kClassMembers[] = {
    "a-c", "k", "s", "0-9", "\\d", "\\s", "_", ".", "@", "A-Z", "x-z", "\\w", "\\n",
    "\xE2\x84\xAA",              // Kelvin sign
    "\xE0\xA5\xA6-\xE0\xA5\xAF"  // Devanagari digits as a code-point range
};
// clang-format on

// Pieces of the product rules' inputs, in several spellings and near misses. Texts join
// them with separators and noise so that every rule matches in some texts and just fails in
// others (a count one short, a missing boundary, a wrong prefix or case).
// clang-format off
constexpr std::string_view kSqlWords[] = {
    "or", "OR", "Or", "and", "AND", "union", "UNION", "all", "ALL", "select", "SELECT",
    "drop", "DROP", "table", "TABLE", "database", "schema", "truncate", "TRUNCATE", "sleep",
    "\xC5\xBFleep", "SLEEP", "pg_sleep", "waitfor", "WAITFOR", "delay", "DELAY", "ORDER",
    "x_sleep", "sleeping", "unionselect", "\xE2\x84\xAA" "ey", "ta\xC5\xBF" "k", "orand"};
constexpr std::string_view kSqlPhrases[] = {
    "or$1=1", "OR$'1'$=$'1'", "AND$2$=$3", "or$'a'='a'", "union$select", "UNION$ALL$SELECT",
    "union$all", "drop$table", "DROP$DATABASE", "drop$schema", "truncate$table", "drop$index",
    "waitfor$delay", "pg_sleep(5)", "/*$x$*/", "/*", "*/", "--", "#", "-", "/", "*"};
constexpr std::string_view kSlackPrefixes[] = {
    "xoxb-", "xoxa-", "xoxp-", "xoxr-", "xoxs-", "xoxz-", "xox-", "xoxb_"};
constexpr std::string_view kKeyTypes[] = {"RSA", "OPENSSH", "EC", "DSA", "rsa", ""};

constexpr std::string_view kSeparators[] = {
    " ", " ", " ", "  ", "\n", "\r\n", "\r", "-", ".",
    "\xC2\xA0",      // no-break space
    "\xE2\x80\xA8",  // line separator
    "\xCC\x81",      // combining mark
    "_"};
// clang-format on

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

std::string OracleGenerator::with_invalid_bytes(std::string text) {
  static constexpr std::string_view kInvalid[] = {
      "\xFF",
      "\x80",
      "\xBF",
      "\xC0\xAF",          // overlong '/'
      "\xE2\x84",          // the Kelvin sign cut short
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xC2",
  };
  for (int n = 1 + below(3); n > 0; --n) {
    const std::size_t at = static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1));
    text.insert(at, pick(kInvalid));
  }
  return text;
}

std::string OracleGenerator::literal_pattern(std::string* literal) {
  static constexpr std::string_view kLiteralChars[] = {
      "a",
      "b",
      "k",
      "s",
      "K",
      "S",
      "_",
      "-",
      "@",
      "=",
      "1",
      " ",
      "\xE2\x84\xAA",  // Kelvin sign
      "\xC5\xBF",      // long s
      "\xE0\xA5\xA9",  // Devanagari three
  };
  literal->clear();
  for (int n = 2 + below(5); n > 0; --n) *literal += pick(kLiteralChars);
  std::string escaped;
  for (char c : *literal) {
    if (c == '-') escaped += '\\';  // harmless outside a class, and keeps "--" readable
    escaped += c;
  }
  static constexpr std::string_view kBefore[] = {"",     "",       "",     "\\b",
                                                 "\\w+", "[a-z]*", "\\s?", "(?:x|y)"};
  static constexpr std::string_view kAfter[] = {"",         "",   "\\b",     "\\d+",
                                                "[a-z]{2}", ".*", "\\w*\\b", "[0-9A-Z]{3,}"};
  std::string pattern = chance(30) ? "(?i)" : "";
  pattern += std::string(pick(kBefore)) + escaped + std::string(pick(kAfter));
  if (chance(20)) pattern += "|" + std::string(pick(kLiteralChars)) + "b";
  return pattern;
}

std::string OracleGenerator::long_text(std::string_view literal) {
  static constexpr std::string_view kFiller[] = {"a", "b", "s", "k",  " ", "_",
                                                 "1", "x", "-", "\n", "@", "\xC5\xBF"};
  std::string text;
  const int length = 64 + below(337);
  while (static_cast<int>(text.size()) < length) text += pick(kFiller);
  for (int n = below(5); n > 0; --n) {
    std::string copy(literal);
    switch (below(4)) {
      case 0:
        copy.resize(copy.size() - 1);
        break;  // cut short (may break a character)
      case 1:
        for (char& c : copy) {
          if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        break;
      default:
        break;
    }
    // Plant on a character boundary of the filler, which is all ASCII or long s.
    std::size_t at = static_cast<std::size_t>(below(static_cast<int>(text.size()) + 1));
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    text.insert(at, copy);
  }
  return text;
}

std::string OracleGenerator::digit_run(int length) {
  std::string run;
  for (int i = 0; i < length; ++i) {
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
  // Lengths around the counts of the secret rules: 10, 16, 24, 32, 36 and their neighbours.
  static constexpr int kLengths[] = {1, 3, 5, 9, 10, 15, 16, 17, 24, 31, 32, 33, 36, 37};
  return alnum_run(pick(kLengths), chance(40));
}

std::string OracleGenerator::alnum_run(int length, bool upper_and_digits_only) {
  static constexpr std::string_view kAlnum =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static constexpr std::string_view kUpperDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string_view set = upper_and_digits_only ? kUpperDigits : kAlnum;
  std::string run;
  for (int i = 0; i < length; ++i) {
    if (chance(2)) {
      run += chance(50) ? '-' : '_';
    } else {
      run += set[below(static_cast<int>(set.size()))];
    }
  }
  return run;
}

std::string OracleGenerator::separated(std::string_view phrase) {
  std::string out;
  for (char c : phrase) {
    if (c == '$') {
      out += pick(kSeparators);
    } else {
      out += c;
    }
  }
  return out;
}

std::string OracleGenerator::secret(std::string_view prefix, int count, bool upper_only) {
  // Often the rule's own count or one off it; otherwise any length.
  if (chance(30)) return std::string(prefix) + alnum_run();
  return std::string(prefix) + alnum_run(count - 1 + below(3), upper_only);
}

std::string OracleGenerator::product_piece(int shape) {
  switch (shape) {
    case 0:    // Aadhaar: 4-4-4 digits, the first 2 to 9, separators between
    case 2: {  // phone: optional +91, then a digit 6 to 9 and nine more
      std::string out = shape == 2 && chance(50) ? separated(chance(50) ? "+91$" : "+91") : "";
      for (int n = shape == 0 ? 3 : 1; n > 0; --n) {
        out += digit_run(shape == 0 ? (chance(75) ? 4 : 3 + below(3)) : 9 + below(3));
        if (n > 1 && chance(70)) out += pick(kSeparators);
      }
      return out;
    }
    case 1:  // PAN: five upper-case letters, four digits, one letter
      return alnum_run(4 + below(3), true) + std::to_string(1000 + below(9000)) +
             (chance(80) ? "F" : "f");
    case 3: {  // e-mail address, the top-level label one to three letters long
      static constexpr std::string_view kLetters = "comkinZa";
      std::string tld;
      for (int n = 1 + below(3); n > 0; --n) {
        tld += kLetters[below(static_cast<int>(kLetters.size()))];
      }
      return alnum_run() + (chance(20) ? "." : "") + "@" + alnum_run() + "." + tld;
    }
    case 4:
      return secret("AKIA", 16, true);
    case 5:
      return secret("sk-", 32, false);
    case 6:
      return secret("ghp_", 36, false);
    case 7:
      return secret(pick(kSlackPrefixes), 10, false);
    case 8: {
      std::string key_type(pick(kKeyTypes));
      std::string line =
          "-----BEGIN " + key_type + (key_type.empty() ? "" : " ") + "PRIVATE KEY-----";
      if (chance(20)) line.erase(below(static_cast<int>(line.size())), 1);
      return line;
    }
    case 9:
      return secret(chance(80) ? "sk_live_" : "sk_test_", 24, false);
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
      return chance(70) ? separated(pick(kSqlPhrases)) : std::string(pick(kSqlWords));
    default:
      return std::string(pick(kTextAlphabet));
  }
}

std::string OracleGenerator::product_text(int shape) {
  std::string text;
  const int pieces = 1 + below(4);
  for (int i = 0; i < pieces; ++i) {
    // Mostly the requested shape, some of any other, some noise.
    const int roll = below(10);
    text += product_piece(roll < 6 ? shape : roll < 8 ? below(kProductShapes) : -1);
    if (chance(60)) text += pick(kSeparators);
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
