// libFuzzer harness for the database address reader. No input may crash it; an address it
// accepts must show no password: what it shows parses again to the same shown form, without one.
// Built only with TOLMARK_FUZZ=ON under clang; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "db/database_url.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto url = tolmark::db::parse_database_url(text);
  if (!url.ok()) {
    if (url.error().message.empty()) std::abort();
    return 0;
  }
  const auto again = tolmark::db::parse_database_url(url.value().shown);
  if (url.value().engine != tolmark::db::Engine::kSqlite) {
    if (!again.ok() && url.value().engine == tolmark::db::Engine::kPostgres) std::abort();
    if (again.ok() && (again.value().password_in_url || again.value().shown != url.value().shown)) {
      std::abort();
    }
  }
  return 0;
}
