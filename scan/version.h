// The name and version tolmark-scan reports: in its --version line and usage lines, and as the
// tool of a SARIF log.
#ifndef TOLMARK_SCAN_VERSION_H_
#define TOLMARK_SCAN_VERSION_H_

#include <string_view>

namespace tolmark::scan {

inline constexpr std::string_view kProgramName = "tolmark-scan";
inline constexpr std::string_view kProgramVersion = "0.1.0";

}  // namespace tolmark::scan

#endif  // TOLMARK_SCAN_VERSION_H_
