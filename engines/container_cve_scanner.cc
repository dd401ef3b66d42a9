#include "engines/container_cve_scanner.h"

#include <string_view>

#include "engines/package_version.h"

namespace tolmark::engines {
namespace {

char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_package_name(std::string_view installed, std::string_view row) {
  if (installed.size() != row.size()) return false;
  for (std::size_t i = 0; i < installed.size(); ++i) {
    if (fold_ascii(installed[i]) != fold_ascii(row[i])) return false;
  }
  return true;
}

}  // namespace

ContainerCveScanner::ContainerCveScanner()
    : vulnerabilities_{
          {"openssl", "CVE-2023-3817", "High", "3.0.10"},
          {"curl", "CVE-2023-38545", "Critical", "8.4.0"},
          {"glibc", "CVE-2023-6246", "High", "2.39"},
          {"libxml2", "CVE-2024-25062", "Medium", "2.12.5"},
      } {}

std::vector<CveFinding> ContainerCveScanner::scan(
    std::span<const InstalledPackage> inventory) const {
  std::vector<CveFinding> findings;
  for (const InstalledPackage& installed : inventory) {
    for (const VulnerabilityRecord& row : vulnerabilities_) {
      if (!same_package_name(installed.name, row.package)) continue;
      if (!may_lack_fix(installed.version, row.fixed_version)) continue;
      findings.push_back(CveFinding{row.cve_id, installed.name, row.severity, row.fixed_version});
    }
  }
  return findings;
}

}  // namespace tolmark::engines
