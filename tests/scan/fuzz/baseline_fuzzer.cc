// libFuzzer harness for the baseline reader. Parsing must never crash, hang or grow without
// bound on any bytes; a baseline that parses must render to a document that parses to the
// same rendering (what --write-baseline writes, --baseline reads back unchanged).
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scan/baseline.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = tolmark::scan::parse_baseline(text, "fuzz.json");
  if (!parsed.ok()) {
    if (parsed.error().message.empty()) std::abort();
    return 0;
  }
  const std::string rendered = tolmark::scan::render_baseline(parsed.value());
  auto again = tolmark::scan::parse_baseline(rendered, "fuzz.json");
  if (!again.ok() || tolmark::scan::render_baseline(again.value()) != rendered) std::abort();
  return 0;
}
