// The update record: one offered build, its JSON form and the update notice that announces it.
// Pure data handling; nothing here touches the network or the file system.
// Tested by tests/updater/update_metadata_test.cc.
#ifndef TOLMARK_UPDATER_UPDATE_METADATA_H_
#define TOLMARK_UPDATER_UPDATE_METADATA_H_

#include <optional>
#include <string>
#include <string_view>

#include "updater/error.h"

namespace tolmark::updater {

// Fields in their declared order, which is also the order of the JSON array form.
struct UpdateMetadata {
  std::string version_available;             // exactly as received
  std::string download_url;                  // checked by the transport rule before use
  std::string sha256;                        // expected digest as hex text, exactly as received
  std::optional<std::string> signature_hex;  // absent/null: no signature; "" is present
  bool mandatory = false;
  // Object form only, member "release_signature_hex": the signature over the release statement
  // (updater/download.h). Older readers skip it as an unknown member. Absent/null: none.
  std::optional<std::string> release_signature_hex = std::nullopt;
  // Object form only, member "expires": an RFC 3339 date-time after which the record is refused
  // (updater/expiry_time.h), covered by the release statement. Absent/null: none.
  std::optional<std::string> expires = std::nullopt;

  bool operator==(const UpdateMetadata&) const = default;
};

// Reads a record from JSON text. Object form: the seven member names matched exactly, in any
// order, other members skipped whatever their value, each known name at most once, the first
// three required. Array form: three to five values in field order (no release signature).
// Types are strict. Anything else, JSON null included, is an invalid record (kInvalidRecord).
Result<UpdateMetadata> read_update_metadata(std::string_view json);

// As read_update_metadata, but JSON null means that no update is offered (an empty optional).
Result<std::optional<UpdateMetadata>> read_optional_update_metadata(std::string_view json);

// "[OTA UPDATER] New version available: v{available} (Current: v{current}) | Mandatory: {flag}",
// the versions with their control characters escaped (updater/printable.h).
std::string update_notice(const UpdateMetadata& record, std::string_view current_version);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_UPDATE_METADATA_H_
