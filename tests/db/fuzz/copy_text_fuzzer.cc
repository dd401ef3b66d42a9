// libFuzzer harness for the reader of PostgreSQL's COPY rows: any bytes, any width, no crash; a
// decoded row has exactly the width asked for. Built only with TOLMARK_FUZZ=ON; run by
// scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "db/copy_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t width = data[0] % 8;
  const std::string_view line(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> fields;
  std::vector<bool> nulls;
  if (tolmark::db::decode_copy_row(line, width, fields, nulls)) {
    if (fields.size() != width || nulls.size() != width) std::abort();
  }
  return 0;
}
