// libFuzzer harness for RegexSet: compile a set, then find its matching lines.
//
// Input layout: up to eight patterns separated by \x01, a NUL byte, then the text (without a
// NUL the whole input is the text and the set is the product rules). When the set compiles,
// the lines it reports and the matches in them must be exactly those of each pattern's own
// Regex, line by line (tests/regex/set_reference.h), whatever the text: invalid UTF-8, CR and
// LF anywhere, long lines. A small DFA cache makes the cache reset often. A difference aborts,
// which libFuzzer reports as a crash with the input saved.
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex_set.h"
#include "tests/regex/set_reference.h"

namespace {

constexpr std::size_t kMaxPatterns = 8;

constexpr std::string_view kProductRules[] = {
    R"(\b[2-9]{1}[0-9]{3}[-\s]?[0-9]{4}[-\s]?[0-9]{4}\b)",
    R"(\b[A-Z]{5}[0-9]{4}[A-Z]{1}\b)",
    R"(\b(\+91[-\s]?)?[6-9]\d{9}\b)",
    R"(\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}\b)",
    R"(\bAKIA[0-9A-Z]{16}\b)",
    R"(\bsk-[a-zA-Z0-9]{32,}\b)",
    R"(-----BEGIN (RSA|OPENSSH|EC) PRIVATE KEY-----)",
    R"((?i)(\bunion\s+(all\s+)?select\b))",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  std::vector<std::string_view> patterns;
  std::string_view text = input;
  if (nul == std::string_view::npos) {
    patterns.assign(std::begin(kProductRules), std::end(kProductRules));
  } else {
    text = input.substr(nul + 1);
    std::string_view list = input.substr(0, nul);
    while (patterns.size() < kMaxPatterns) {
      const std::size_t cut = list.find('\x01');
      patterns.push_back(list.substr(0, cut));
      if (cut == std::string_view::npos) break;
      list.remove_prefix(cut + 1);
    }
  }
  const auto set = tolmark::regex::RegexSet::compile(patterns);
  if (!set) return 0;
  tolmark::regex::RegexSet::Scratch scratch(4096);
  const std::string difference = tolmark::regex::testing::check_set_agrees(*set, text, &scratch);
  if (!difference.empty()) {
    std::fprintf(stderr, "RegexSet differs from its patterns: %s\n", difference.c_str());
    std::abort();
  }
  return 0;
}
