// Throughput of RegexSet::for_each_matching_line alone, one thread, over files: the rate of the
// pattern engine's one-pass search independent of any scanner around it. Run by
// bench/scan_throughput.sh; by hand:
//
//   regex_set_bench [--rules pii,secrets,sql,catalogue] [--repeat N] [--scanner] FILE...
//       prints "bytes seconds MiB/s matching-lines" for the files read whole, searched N times
//       (seconds: CPU time of the searching thread, so a busy machine disturbs it less);
//       --scanner: the whole bulk line scanner (every finding of every rule, as tolmark-scan
//       gets them) instead of the one-pass search alone; the last field is then findings
//   regex_set_bench --patterns FILE ... FILE...
//       the same, with the patterns of FILE (one a line) instead of --rules
//   regex_set_bench --setup [--rules ... | --patterns FILE]
//       prints "patterns seconds": the CPU time RegexSet::compile takes for the rules
//   regex_set_bench --print-patterns [--rules ...]
//       prints the rules' patterns, one a line (for ripgrep, pcre2grep and the Hyperscan harness)
//
// The rules are the engines' own tables (personal data, secrets: the six scan-secrets rules,
// SQL) and "catalogue", the secrets catalogue that tolmark-scan's rule set secrets runs.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "engines/dpdp_pii_sniffer.h"
#include "engines/line_scanner.h"
#include "engines/rule_sets.h"
#include "engines/secret_scanner.h"
#include "engines/sql_interceptor.h"
#include "regex/regex_set.h"

namespace {

using tolmark::engines::PatternRule;

std::vector<std::string> rule_patterns(std::string_view sets) {
  std::vector<std::string> patterns;
  auto add = [&](const std::vector<PatternRule>& rules) {
    for (const PatternRule& rule : rules) patterns.push_back(rule.pattern.pattern());
  };
  std::stringstream list{std::string(sets)};
  std::string name;
  while (std::getline(list, name, ',')) {
    if (name == "pii") {
      add(tolmark::engines::DpdpPiiSniffer().rules());
    } else if (name == "secrets") {
      add(tolmark::engines::SecretScanner().rules());
    } else if (name == "sql") {
      add(tolmark::engines::SqlInterceptor().rules());
    } else if (name == "catalogue") {
      add(tolmark::engines::secrets_rule_set().rules);
    } else {
      std::cerr << "regex_set_bench: unknown rule set " << name << "\n";
      std::exit(2);
    }
  }
  return patterns;
}

// The rule sets the bulk scanner runs for --scanner: "secrets" is the six rules alone, every
// match of each (what the rule set secrets was before the catalogue).
std::vector<tolmark::engines::RuleSet> scanner_sets(std::string_view sets) {
  std::vector<tolmark::engines::RuleSet> out;
  std::stringstream list{std::string(sets)};
  std::string name;
  while (std::getline(list, name, ',')) {
    if (name == "pii") out.push_back(tolmark::engines::pii_rule_set());
    if (name == "secrets") out.push_back(tolmark::engines::scan_secrets_rule_set());
    if (name == "sql") out.push_back(tolmark::engines::sql_rule_set());
    if (name == "catalogue") out.push_back(tolmark::engines::secrets_rule_set());
  }
  return out;
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sets = "pii,secrets";
  bool print = false;
  bool setup = false;
  bool whole_scanner = false;
  std::string pattern_file;
  int repeat = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--rules" && i + 1 < argc) {
      sets = argv[++i];
    } else if (arg == "--repeat" && i + 1 < argc) {
      repeat = std::atoi(argv[++i]);
    } else if (arg == "--patterns" && i + 1 < argc) {
      pattern_file = argv[++i];
    } else if (arg == "--scanner") {
      whole_scanner = true;
    } else if (arg == "--setup") {
      setup = true;
    } else if (arg == "--print-patterns") {
      print = true;
    } else {
      files.emplace_back(arg);
    }
  }
  std::vector<std::string> patterns;
  if (pattern_file.empty()) {
    patterns = rule_patterns(sets);
  } else {
    std::ifstream in(pattern_file);
    for (std::string line; std::getline(in, line);) {
      if (!line.empty()) patterns.push_back(line);
    }
  }
  if (print) {
    for (const std::string& p : patterns) std::cout << p << "\n";
    return 0;
  }
  std::vector<std::string_view> views(patterns.begin(), patterns.end());
  const double compile_start = thread_cpu_seconds();
  const auto set = tolmark::regex::RegexSet::compile(views);
  if (setup) {
    std::printf("%zu %.6f\n", patterns.size(), thread_cpu_seconds() - compile_start);
    return set ? 0 : 1;
  }
  if (!set) {
    std::cerr << "regex_set_bench: the rules do not compile\n";
    return 1;
  }
  std::uint64_t bytes = 0;
  std::uint64_t lines = 0;
  double seconds = 0;
  tolmark::regex::RegexSet::Scratch scratch;
  const tolmark::engines::LineScanner scanner(
      whole_scanner ? scanner_sets(sets) : std::vector<tolmark::engines::RuleSet>{});
  for (const std::string& file : files) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      std::cerr << "regex_set_bench: cannot read " << file << "\n";
      return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (int r = 0; r < repeat; ++r) {
      const double start = thread_cpu_seconds();
      if (whole_scanner) {
        scanner.scan(text, {}, [&](tolmark::engines::ScanFinding&&) { ++lines; });
      } else {
        set->for_each_matching_line(text, scratch, [&](std::size_t, std::string_view) { ++lines; });
      }
      seconds += thread_cpu_seconds() - start;
      bytes += text.size();
    }
  }
  std::printf("%llu %.6f %.1f %llu\n", static_cast<unsigned long long>(bytes), seconds,
              seconds > 0 ? static_cast<double>(bytes) / (1 << 20) / seconds : 0.0,
              static_cast<unsigned long long>(lines));
  return 0;
}
