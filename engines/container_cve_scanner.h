// The container CVE scanner: matches a container image's package inventory against a small
// built-in table of known vulnerabilities and lists the CVEs that apply.
//
// A row applies to an inventory entry when the names match (same length, equal byte for byte
// after folding ASCII A-Z to lower case; nothing else is folded, so "openssl-libs" matches no
// row) and the installed version may lack the fix: it is below the row's fixed version by the
// ordering of engines/package_version.h, or that ordering cannot read one of the two versions.
// An unreadable version is therefore reported, never silently dropped.
//
// Findings follow inventory order, then table order within an entry; a package listed twice
// yields its findings twice. A finding carries the inventory's spelling of the package name.
//
// Immutable after construction; `scan` is pure, so a scanner may be shared across threads.
// Tested by tests/engines/container_cve_scanner_test.cc.
#ifndef TOLMARK_ENGINES_CONTAINER_CVE_SCANNER_H_
#define TOLMARK_ENGINES_CONTAINER_CVE_SCANNER_H_

#include <span>
#include <string>
#include <vector>

namespace tolmark::engines {

struct VulnerabilityRecord {
  std::string package;        // package name, lower case
  std::string cve_id;         // e.g. "CVE-2023-3817"
  std::string severity;       // "Critical", "High" or "Medium"
  std::string fixed_version;  // first version that carries the fix
  bool operator==(const VulnerabilityRecord&) const = default;
};

struct InstalledPackage {
  std::string name;     // package name as the image lists it
  std::string version;  // installed version
};

struct CveFinding {
  std::string cve_id;         // the row's CVE identifier
  std::string package;        // the inventory entry's name, in its letter case
  std::string severity;       // the row's severity
  std::string fixed_version;  // the row's fixed version
  bool operator==(const CveFinding&) const = default;
};

class ContainerCveScanner {
 public:
  ContainerCveScanner();  // the built-in table, in its fixed order

  std::vector<CveFinding> scan(std::span<const InstalledPackage> inventory) const;

  const std::vector<VulnerabilityRecord>& vulnerabilities() const { return vulnerabilities_; }

 private:
  std::vector<VulnerabilityRecord> vulnerabilities_;  // the table; constant after construction
};

}  // namespace tolmark::engines

#endif  // TOLMARK_ENGINES_CONTAINER_CVE_SCANNER_H_
