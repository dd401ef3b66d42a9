// Seeded generators of patterns and texts for the differential test against PCRE2.
//
// Texts are short (the oracle's look-around \b is quadratic in PCRE2) and drawn from the
// characters where Unicode semantics matter: ASCII letters and digits, Devanagari digits
// (Nd outside ASCII), no-break space and U+2028 (White_Space outside ASCII), a combining mark
// and the zero-width joiner (word characters that are not letters), the Kelvin sign and long s
// (simple case folding), underscore, punctuation of the product patterns, CR, LF and space.
// None of them is new in Unicode 15, so PCRE2 10.42 (Unicode 14) and ICU 72 (Unicode 15) agree.
//
// Patterns are random trees over the constructs the engine documents; product texts are
// sequences of tokens taken from the product rules (keywords, vendor prefixes, digit and
// letter runs, separators) so that those rules actually match and near-miss.
//
// Everything is a pure function of the generator's seed: a failure reproduces by its seed.
#ifndef TOLMARK_TESTS_REGEX_ORACLE_TEXT_GENERATOR_H_
#define TOLMARK_TESTS_REGEX_ORACLE_TEXT_GENERATOR_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tolmark::regex::testing {

class OracleGenerator {
 public:
  explicit OracleGenerator(std::uint64_t seed) : state_(seed) {}

  // A text of up to `max_chars` characters from the alphabet above.
  std::string random_text(int max_chars);
  // Shapes of the product rules' inputs, one per rule in the order of the three engines'
  // tables: 4 personal-data, 6 secret, 5 SQL rules.
  static constexpr int kProductShapes = 15;
  // A text of a few pieces, mostly near-matches of rule `shape` (the rule's own form, a count
  // one off, a wrong prefix or case), some of other rules and noise, separators between.
  std::string product_text(int shape);
  // `text` with one to three ill-formed UTF-8 pieces (stray continuation bytes, overlongs,
  // surrogates, truncated sequences, bytes over U+10FFFF) spliced in at random bytes, which may
  // also break a character of the text.
  std::string with_invalid_bytes(std::string text);
  // A pattern built around a literal (a required prefix, an inner or a trailing literal), the
  // shapes the prefilter's literal searches serve; `literal` receives the literal so that
  // `long_text` can plant it.
  std::string literal_pattern(std::string* literal);
  // 64 to 400 bytes over a small alphabet with copies and near misses of `literal` (case
  // changed, cut short) planted at random offsets, so that candidates fall at every position
  // of the literal searches' blocks.
  std::string long_text(std::string_view literal);
  // A small pattern of our syntax, at most three levels of groups deep, counts up to 3.
  std::string random_pattern();

  std::uint64_t next();
  int below(int n);  // uniform in [0, n)
  bool chance(int percent) { return below(100) < percent; }
  template <typename T, std::size_t N>
  const T& pick(const T (&items)[N]) {
    return items[below(static_cast<int>(N))];
  }

 private:
  std::string alternation(int depth);
  std::string sequence(int depth);
  std::string piece(int depth);
  std::string atom(int depth);
  std::string bracket_class();
  std::string quantifier();
  std::string digit_run(int length);     // ASCII digits, one in ten Devanagari
  std::string product_piece(int shape);  // -1: one character of noise
  std::string secret(std::string_view prefix, int count, bool upper_only);
  // `phrase` with every '$' replaced by a random separator.
  std::string separated(std::string_view phrase);
  std::string alnum_run();
  std::string alnum_run(int length, bool upper_and_digits_only);

  std::uint64_t state_;
};

// Printable form of a text for failure messages: ASCII as is, everything else escaped.
std::string escape_for_message(std::string_view text);

}  // namespace tolmark::regex::testing

#endif  // TOLMARK_TESTS_REGEX_ORACLE_TEXT_GENERATOR_H_
