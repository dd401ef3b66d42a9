// Build-time generator of the pinning auditor's upper-case table.
//
// Run by the build (see engines/guard_engines.cmake), never shipped: it asks ICU for the full
// upper-case mapping of every Unicode scalar value, u_strToUpper on that one character in the
// root locale "" (context-free, so mapping text character by character gives the same result
// as mapping it whole: ß -> SS, ŉ -> ʼN, ﬃ -> FFI, U+0345 -> U+0399), and prints a C++ source
// file with the compact tables declared in engines/unicode/upper_case_table.h. The engines
// library itself never links ICU, so a run pays nothing for Unicode start-up.
//
// Usage: make_upper_case_table OUTPUT_FILE
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unicode/uversion.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr UChar32 kMaxCodePoint = 0x10FFFF;

struct Run {
  UChar32 first;
  UChar32 last;
  int32_t stride;
  int32_t delta;
};

struct Expansion {
  UChar32 code_point;
  std::string upper_utf8;
};

// The upper case of c as code points; empty if ICU fails (then the generator fails too).
std::vector<UChar32> full_upper(UChar32 c) {
  UChar in[2];
  int32_t in_length = 0;
  U16_APPEND_UNSAFE(in, in_length, c);
  UChar upper[16];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strToUpper(upper, 16, in, in_length, "", &status);
  std::vector<UChar32> code_points;
  if (U_FAILURE(status) || length > 16) return code_points;
  for (int32_t i = 0; i < length;) {
    UChar32 u;
    U16_NEXT(upper, i, length, u);
    code_points.push_back(u);
  }
  return code_points;
}

std::string to_utf8(const std::vector<UChar32>& code_points) {
  std::string utf8;
  for (UChar32 u : code_points) {
    uint8_t bytes[4];
    int32_t n = 0;
    U8_APPEND_UNSAFE(bytes, n, u);
    utf8.append(reinterpret_cast<const char*>(bytes), static_cast<std::size_t>(n));
  }
  return utf8;
}

// Every byte as a three-digit octal escape: unambiguous whatever follows it.
std::string c_literal(const std::string& bytes) {
  std::string literal = "\"";
  for (unsigned char b : bytes) {
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\%03o", b);
    literal += escape;
  }
  return literal + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FILE\n", argv[0]);
    return 2;
  }

  std::vector<Run> runs;
  std::vector<Expansion> expansions;
  for (UChar32 c = 0; c <= kMaxCodePoint; ++c) {
    if (U_IS_SURROGATE(c)) continue;
    const std::vector<UChar32> upper = full_upper(c);
    if (upper.empty()) {
      std::fprintf(stderr, "%s: ICU cannot upper-case U+%04X\n", argv[0], c);
      return 1;
    }
    if (upper.size() > 1) {
      expansions.push_back({c, to_utf8(upper)});
      continue;
    }
    if (upper[0] == c) continue;
    const int32_t delta = upper[0] - c;
    // Extend the last run when c continues it. Because code points arrive in order, a run can
    // only reach c by stride 2 when c - 1 maps to itself or expands (otherwise c - 1 would end
    // the last run), so runs never overlap.
    if (!runs.empty()) {
      Run& last = runs.back();
      const int32_t gap = c - last.last;
      const bool single = last.first == last.last;
      if (last.delta == delta && (gap == last.stride || (single && gap == 2))) {
        last.stride = gap;
        last.last = c;
        continue;
      }
    }
    runs.push_back({c, c, 1, delta});
  }

  UVersionInfo unicode_version;
  u_getUnicodeVersion(unicode_version);
  char unicode_text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(unicode_version, unicode_text);
  UVersionInfo icu_version;
  u_getVersion(icu_version);
  char icu_text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(icu_version, icu_text);

  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out,
               "// GENERATED FILE, DO NOT EDIT.\n"
               "// Generated at build time by engines/unicode/make_upper_case_table.cc\n"
               "// from ICU %s, Unicode %s: the root locale's full upper-case mapping.\n\n"
               "#include \"engines/unicode/upper_case_table.h\"\n\n"
               "namespace tolmark::engines::unicode {\n\n"
               "extern const char kUpperCaseUnicodeVersion[] = \"%s\";\n\n"
               "extern const UpperCaseRun kUpperCaseRuns[] = {\n",
               icu_text, unicode_text, unicode_text);
  for (const Run& r : runs) {
    std::fprintf(out, "    {0x%04X, 0x%04X, %d, %d},\n", r.first, r.last, r.stride, r.delta);
  }
  std::fprintf(out,
               "};\nextern const std::size_t kUpperCaseRunsSize = %zu;\n\n"
               "extern const UpperCaseExpansion kUpperCaseExpansions[] = {\n",
               runs.size());
  for (const Expansion& e : expansions) {
    std::fprintf(out, "    {0x%04X, {%s, %zu}},\n", e.code_point, c_literal(e.upper_utf8).c_str(),
                 e.upper_utf8.size());
  }
  std::fprintf(out,
               "};\nextern const std::size_t kUpperCaseExpansionsSize = %zu;\n\n"
               "}  // namespace tolmark::engines::unicode\n",
               expansions.size());
  if (std::fclose(out) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}
