// libFuzzer harness for the project-file reader. Parsing must never crash or hang on any
// bytes (toml++ parse errors included); every refusal has a "FILE:LINE: " message; the custom
// rules of an accepted file compile and search a text without a fault.
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scan/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const tolmark::scan::ProjectContext context{{"pii", "secrets", "sql"},
                                              {"Email Address", "Stripe Secret Key"}};
  auto parsed = tolmark::scan::parse_project_file(text, "f.toml", context);
  if (!parsed.ok()) {
    if (!parsed.error().message.starts_with("f.toml:")) std::abort();
    return 0;
  }
  for (const auto& rule : parsed.value().custom_rules) {
    for (const auto& match : rule.pattern.find_all(text)) {
      if (match.end > text.size() || match.begin >= match.end) std::abort();
    }
  }
  return 0;
}
