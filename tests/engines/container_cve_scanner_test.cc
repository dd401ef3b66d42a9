#include "engines/container_cve_scanner.h"

#include <gtest/gtest.h>

#include <vector>

namespace tolmark::engines {
namespace {

const CveFinding kOpenssl = {"CVE-2023-3817", "openssl", "High", "3.0.10"};
const CveFinding kCurl = {"CVE-2023-38545", "curl", "Critical", "8.4.0"};
const CveFinding kGlibc = {"CVE-2023-6246", "glibc", "High", "2.39"};
const CveFinding kLibxml2 = {"CVE-2024-25062", "libxml2", "Medium", "2.12.5"};

CveFinding named(CveFinding finding, std::string package) {
  finding.package = std::move(package);
  return finding;
}

TEST(ContainerCveScannerTest, BuiltInTable) {
  const std::vector<VulnerabilityRecord> expected = {
      {"openssl", "CVE-2023-3817", "High", "3.0.10"},
      {"curl", "CVE-2023-38545", "Critical", "8.4.0"},
      {"glibc", "CVE-2023-6246", "High", "2.39"},
      {"libxml2", "CVE-2024-25062", "Medium", "2.12.5"},
  };
  EXPECT_EQ(ContainerCveScanner().vulnerabilities(), expected);
}

TEST(ContainerCveScannerTest, Scan) {
  struct Case {
    const char* name;
    std::vector<InstalledPackage> inventory;
    std::vector<CveFinding> findings;
  };
  const Case cases[] = {
      {"empty inventory", {}, {}},
      {"demonstration inventory", {{"openssl", "3.0.1"}, {"curl", "8.0.0"}}, {kOpenssl, kCurl}},
      {"inventory order decides", {{"curl", "8.0.0"}, {"openssl", "3.0.1"}}, {kCurl, kOpenssl}},
      {"all four rows",
       {{"libxml2", "2.9.14"}, {"glibc", "2.36"}, {"curl", "7.88.1"}, {"openssl", "3.0.9"}},
       {kLibxml2, kGlibc, kCurl, kOpenssl}},
      {"name case folded, inventory spelling kept",
       {{"OpenSSL", "3.0.1"}, {"CURL", "8.0.0"}},
       {named(kOpenssl, "OpenSSL"), named(kCurl, "CURL")}},
      {"prefixes and suffixes match nothing",
       {{"openssl-libs", "3.0.1"}, {"libxml2-utils", "2.9.0"}, {"lib", "1"}, {"curl ", "8.0.0"}},
       {}},
      {"listed twice, reported twice", {{"curl", "8.0.0"}, {"curl", "8.3.0"}}, {kCurl, kCurl}},
      {"fixed and newer versions are not reported",
       {{"openssl", "3.0.10"}, {"curl", "8.4.0"}, {"glibc", "2.39.0"}, {"libxml2", "2.13.0"}},
       {}},
      {"3.0.9 is below 3.0.10 numerically", {{"openssl", "3.0.9"}}, {kOpenssl}},
      {"release candidate of the fix is still below it", {{"curl", "8.4.0-rc1"}}, {kCurl}},
      {"unreadable versions are reported, not dropped",
       {{"openssl", ""}, {"curl", "latest"}, {"glibc", "v2.40"}},
       {named(kOpenssl, "openssl"), kCurl, kGlibc}},
      {"unknown package", {{"zlib", "1.2.11"}}, {}},
  };
  const ContainerCveScanner scanner;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scanner.scan(c.inventory), c.findings);
  }
}

}  // namespace
}  // namespace tolmark::engines
