// The release statement: the text `release_signature_hex` signs, binding a binary's digest to
// the product, the platform it was built for, its version and (when the record has one) the time
// the record expires. The digest signature alone says none of this, so without the statement a
// validly signed old build could be offered under a newer version, or a signed Windows build
// offered to a Linux one. Tested by tests/updater/download_test.cc.
#ifndef TOLMARK_UPDATER_RELEASE_STATEMENT_H_
#define TOLMARK_UPDATER_RELEASE_STATEMENT_H_

#include <optional>
#include <string>
#include <string_view>

namespace tolmark::updater {

// The product every release statement of this program names.
inline constexpr std::string_view kProductName = "brisvane-tolmark";

// The platform this build was made for, "linux-x86_64" or "windows-x86_64" (set by the build).
std::string_view build_release_target();

// The value of the build setting TOLMARK_UPDATE_ACCEPT_V1_RELEASE_STATEMENTS (OFF unless a
// build turns it on).
bool build_accepts_v1_release_statements();

// "tolmark-release-v2\n{product}\n{target}\n{version}\n{sha256}\n", followed by "{expires}\n"
// when the record carries `expires`. Record texts exactly as in the record (after JSON
// unescaping).
std::string release_statement(std::string_view product, std::string_view target,
                              std::string_view version, std::string_view sha256,
                              std::optional<std::string_view> expires = std::nullopt);

// The older "tolmark-release-v1\n{version}\n{sha256}\n", bound to neither product nor platform.
std::string release_statement_v1(std::string_view version, std::string_view sha256);

}  // namespace tolmark::updater

#endif  // TOLMARK_UPDATER_RELEASE_STATEMENT_H_
