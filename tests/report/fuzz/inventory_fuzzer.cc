// libFuzzer harness for the inventory reader. Parsing must never crash, hang or grow without
// bound on any bytes; an inventory that parses must render to a file that parses back to the
// same rows (what one scan writes, the next reads unchanged, the officer's columns above all).
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "report/inventory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto parsed = tolmark::report::parse_inventory(text);
  if (!parsed.ok()) {
    if (parsed.error().message.empty()) std::abort();
    return 0;
  }
  const std::string rendered = tolmark::report::render_inventory(parsed.value());
  auto again = tolmark::report::parse_inventory(rendered);
  if (!again.ok() || tolmark::report::render_inventory(again.value()) != rendered) std::abort();
  for (std::size_t i = 0; i < parsed.value().size(); ++i) {
    if (again.value()[i].officer != parsed.value()[i].officer) std::abort();
  }
  return 0;
}
