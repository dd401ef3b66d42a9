// libFuzzer harness of the update record reader (outside input: a feed's response body).
// Beyond "no crash, no sanitizer report", two invariants: a record that reads back in its object
// form (written with nlohmann-json) is the same record, and the update notice built from any
// record is one line (record texts are printed with their control characters escaped).
// Built only with -DTOLMARK_FUZZ=ON (clang); run by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "updater/expiry_time.h"
#include "updater/update_metadata.h"

using tolmark::updater::Result;
using tolmark::updater::UpdateMetadata;

namespace {

nlohmann::json object_form(const UpdateMetadata& record) {
  nlohmann::json object = {{"version_available", record.version_available},
                           {"download_url", record.download_url},
                           {"sha256", record.sha256},
                           {"mandatory", record.mandatory}};
  object["signature_hex"] =
      record.signature_hex ? nlohmann::json(*record.signature_hex) : nlohmann::json(nullptr);
  if (record.release_signature_hex) object["release_signature_hex"] = *record.release_signature_hex;
  if (record.expires) object["expires"] = *record.expires;
  return object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Result<std::optional<UpdateMetadata>> read =
      tolmark::updater::read_optional_update_metadata(text);
  if (!read.ok() || !read.value()) return 0;
  const UpdateMetadata& record = *read.value();

  Result<UpdateMetadata> again = tolmark::updater::read_update_metadata(object_form(record).dump());
  if (!again.ok() || !(again.value() == record)) std::abort();

  // The expiry reader: any text, no crash; a time it accepts is one it reads the same again.
  if (record.expires) {
    auto expires = tolmark::updater::parse_expiry_time(*record.expires);
    if (expires && tolmark::updater::parse_expiry_time(*record.expires) != expires) std::abort();
  }

  std::string notice = tolmark::updater::update_notice(record, "0.1.0");
  if (notice.find_first_of("\n\r\x1b") != std::string::npos) std::abort();
  return 0;
}
