// Build-time generator of the Unicode tables of the pattern engine.
//
// Run by the build (see regex/CMakeLists.txt), never shipped: it asks ICU about every code
// point once and prints a C++ source file holding sorted code-point range tables for the
// character classes the engine needs (word characters, White_Space, decimal digits) and the
// simple case-folding orbits. The engine itself never links ICU, so a run pays nothing for
// Unicode start-up.
//
// Orbits group code points by their simple case fold, u_foldCase(c, U_FOLD_CASE_DEFAULT): the
// Kelvin sign joins k and K, the long s joins s and S, and U+0130 stays alone because its
// simple fold is itself. (ICU's closeOver(USET_CASE_INSENSITIVE) would add full foldings such
// as ß -> ss, which this engine does not want.)
//
// Usage: make_unicode_tables OUTPUT_FILE
#include <unicode/uchar.h>
#include <unicode/uversion.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr UChar32 kMaxCodePoint = 0x10FFFF;

struct Range {
  UChar32 lo;
  UChar32 hi;
};

template <typename Predicate>
std::vector<Range> collect(Predicate in_set) {
  std::vector<Range> ranges;
  for (UChar32 c = 0; c <= kMaxCodePoint; ++c) {
    if (!in_set(c)) continue;
    if (!ranges.empty() && ranges.back().hi == c - 1) {
      ranges.back().hi = c;
    } else {
      ranges.push_back({c, c});
    }
  }
  return ranges;
}

bool is_word(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC) || u_hasBinaryProperty(c, UCHAR_JOIN_CONTROL)) {
    return true;
  }
  switch (u_charType(c)) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_CONNECTOR_PUNCTUATION:
      return true;
    default:
      return false;
  }
}

void print_ranges(std::FILE* out, const char* name, const std::vector<Range>& ranges) {
  std::fprintf(out, "extern const CodePointRange %s[] = {\n", name);
  for (const Range& r : ranges) std::fprintf(out, "    {0x%04X, 0x%04X},\n", r.lo, r.hi);
  std::fprintf(out, "};\nextern const std::size_t %sSize = %zu;\n\n", name, ranges.size());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }

  UVersionInfo unicode_version;
  u_getUnicodeVersion(unicode_version);
  char unicode_text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(unicode_version, unicode_text);
  UVersionInfo icu_version;
  u_getVersion(icu_version);
  char icu_text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(icu_version, icu_text);

  // Orbits: code points sharing one simple case fold, kept only when there are two or more.
  std::map<UChar32, std::vector<UChar32>> by_fold;
  for (UChar32 c = 0; c <= kMaxCodePoint; ++c) {
    by_fold[u_foldCase(c, U_FOLD_CASE_DEFAULT)].push_back(c);
  }
  std::map<UChar32, UChar32> next_in_orbit;  // each member -> next larger member, cyclically
  for (const auto& [fold, members] : by_fold) {
    if (members.size() < 2) continue;
    for (std::size_t i = 0; i < members.size(); ++i) {
      next_in_orbit[members[i]] = members[(i + 1) % members.size()];
    }
  }

  std::fprintf(out,
               "// GENERATED FILE, DO NOT EDIT.\n"
               "// Generated at build time by regex/unicode/make_unicode_tables.cc\n"
               "// from ICU %s, Unicode %s.\n\n"
               "#include \"regex/unicode_tables.h\"\n\n"
               "namespace tolmark::regex::unicode {\n\n"
               "extern const char kUnicodeVersion[] = \"%s\";\n\n",
               icu_text, unicode_text, unicode_text);
  print_ranges(out, "kWordRanges", collect(is_word));
  print_ranges(out, "kWhiteSpaceRanges",
               collect([](UChar32 c) { return u_hasBinaryProperty(c, UCHAR_WHITE_SPACE) != 0; }));
  print_ranges(out, "kDecimalDigitRanges",
               collect([](UChar32 c) { return u_charType(c) == U_DECIMAL_DIGIT_NUMBER; }));
  std::fprintf(out, "extern const CaseOrbitEntry kCaseOrbit[] = {\n");
  for (const auto& [member, next] : next_in_orbit) {
    std::fprintf(out, "    {0x%04X, 0x%04X},\n", member, next);
  }
  std::fprintf(out, "};\nextern const std::size_t kCaseOrbitSize = %zu;\n\n", next_in_orbit.size());
  std::fprintf(out, "}  // namespace tolmark::regex::unicode\n");
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
