// Loading a large baseline: the time --baseline takes to read one of 2,000,000 findings, and the
// peak memory of the process that reads it. Run by hand:
//   build-bench/bin/baseline_bench [ENTRIES] [DIRECTORY]
// (default 2,000,000 entries in a new temporary directory, removed at the end). The baseline is
// written as --write-baseline writes it (fingerprints under a fixed key, a rule and a path of
// usual lengths per entry); a new process (this program again, with --read) then reads it with
// read_baseline, so that its peak resident memory (getrusage of the child) counts the reading
// alone.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/crypto/key_file.h"
#include "scan/baseline.h"
#include "scan/fingerprint.h"

namespace {

const char* kRules[][2] = {{"identifiers", "Aadhaar Number"},
                           {"identifiers", "Email Address"},
                           {"secrets", "AWS Access Key ID"},
                           {"identifiers", "PAN"}};

// Entries in the order --write-baseline writes them: sorted by fingerprint.
void write_baseline_file(const std::string& path, const tolmark::scan::Fingerprinter& keyed,
                         long entries) {
  std::vector<std::pair<std::string, long>> prints;
  prints.reserve(entries);
  for (long i = 0; i < entries; ++i) {
    const auto& rule = kRules[i % 4];
    prints.emplace_back(keyed.fingerprint(rule[0], rule[1], "value-" + std::to_string(i)), i);
  }
  std::sort(prints.begin(), prints.end());
  std::ofstream out(path, std::ios::binary);
  out << "{\n  \"format\": \"tolmark-scan baseline\",\n  \"version\": 1,\n  \"key_check\": \""
      << keyed.key_check()
      << "\",\n  \"rule_sets\": [\n    \"identifiers\",\n    \"secrets\"\n  ],\n  \"findings\": [";
  for (std::size_t i = 0; i < prints.size(); ++i) {
    const auto& rule = kRules[prints[i].second % 4];
    out << (i == 0 ? "\n" : ",\n") << "    {\n      \"fingerprint\": \"" << prints[i].first
        << "\",\n      \"rule_set\": \"" << rule[0] << "\",\n      \"rule\": \"" << rule[1]
        << "\",\n      \"path\": \"d/" << prints[i].second / 100 << "\"\n    }";
  }
  out << "\n  ]\n}\n";
}

// The child: reads the baseline under the bench's key and says how long it took.
int read_and_report(const std::string& path) {
  const tolmark::scan::Fingerprinter keyed{tolmark::base::Key(std::string(32, 'k'))};
  const auto start = std::chrono::steady_clock::now();
  auto read = tolmark::scan::read_baseline(path, keyed.key_check());
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!read.ok()) std::printf("refused: %s\n", read.error().message.c_str());
  std::printf("read_baseline: %.2f s\n", took.count());
  return read.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--read") return read_and_report(argv[2]);
  const long entries = argc > 1 ? std::atol(argv[1]) : 2000000;
  std::filesystem::path directory;
  bool remove = false;
  if (argc > 2) {
    directory = argv[2];
  } else {
    std::string pattern = (std::filesystem::temp_directory_path() / "baseline-bench-XXXXXX");
    if (::mkdtemp(pattern.data()) == nullptr) return 1;
    directory = pattern;
    remove = true;
  }
  const tolmark::scan::Fingerprinter keyed{tolmark::base::Key(std::string(32, 'k'))};
  const std::string path = (directory / "baseline.json").string();
  write_baseline_file(path, keyed, entries);
  std::printf("baseline of %ld entries: %.1f MB\n", entries,
              static_cast<double>(std::filesystem::file_size(path)) / 1e6);
  std::fflush(stdout);

  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/proc/self/exe", argv[0], "--read", path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  std::printf("peak resident memory of the reader: %.0f MiB\n",
              static_cast<double>(usage.ru_maxrss) / 1024.0);
  if (remove) std::filesystem::remove_all(directory);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
