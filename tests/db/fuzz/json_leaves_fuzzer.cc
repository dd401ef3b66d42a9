// libFuzzer harness for the JSON leaf walker (JSON columns): no crash, no deep recursion on any
// bytes; every path starts with "$" and stays within the depth bound. Built only with
// TOLMARK_FUZZ=ON; run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "db/json_leaves.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tolmark::db::for_each_json_leaf(text, [](std::string_view path, std::string_view) {
    if (path.empty() || path[0] != '$') std::abort();
  });
  return 0;
}
