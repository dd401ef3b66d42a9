// Throughput of the three text engines on a realistic corpus, side by side with the same rules
// run by PCRE2-JIT (the plain pattern sources under UTF + UCP, which is what a C++ user would
// reach for), and the ratio of the two. Target: each engine at least half PCRE2-JIT's speed.
//
// Each pair does the same work:
//   pii      scan of the whole corpus: every rule counts all its matches, keeps the first.
//   secrets  scan of the whole corpus: lines cut as the scanner cuts them, every rule searched
//            once per line (leftmost match).
//   sql      inspect of every corpus line as one query: rules in order, first match decides.
// Before timing, each pair's results are compared (counts of findings and blocked queries) and
// a disagreement is printed, so a fast wrong answer cannot pass unnoticed.
//
// How to run (from the repository root):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLMARK_BUILD_BENCH=ON
//   cmake --build build-bench --target engines_bench
//   python3 bench/make_corpus.py build-bench/regex_corpus.txt          # 16 MiB, seeded
//   build-bench/bin/engines_bench --corpus=build-bench/regex_corpus.txt
// (or TOLMARK_BENCH_CORPUS=FILE). Without a corpus the program says so and exits 0.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <benchmark/benchmark.h>
#include <pcre2.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engines/dpdp_pii_sniffer.h"
#include "engines/secret_scanner.h"
#include "engines/sql_interceptor.h"

namespace {

using tolmark::engines::DpdpPiiSniffer;
using tolmark::engines::PatternRule;
using tolmark::engines::SecretScanner;
using tolmark::engines::SqlInterceptor;

struct CodeDeleter {
  void operator()(pcre2_code* code) const { pcre2_code_free(code); }
};
struct MatchDataDeleter {
  void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeDeleter>;
using MatchDataPtr = std::unique_ptr<pcre2_match_data, MatchDataDeleter>;

struct Span {
  std::size_t begin;
  std::size_t end;
};

// One rule compiled by PCRE2 and JIT-compiled, with its own match data.
class Pcre2Rule {
 public:
  static std::optional<Pcre2Rule> compile(std::string_view pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    CodePtr code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                               PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr));
    if (!code || pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE) != 0) return std::nullopt;
    MatchDataPtr data(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!data) return std::nullopt;
    return Pcre2Rule(std::move(code), std::move(data));
  }

  // Leftmost match at or after `start`. The corpus is checked as UTF-8 once, up front, so the
  // per-call check is skipped, as a tuned caller would.
  std::optional<Span> find(std::string_view text, std::size_t start) const {
    const int rc = pcre2_jit_match(code_.get(), reinterpret_cast<PCRE2_SPTR>(text.data()),
                                   text.size(), start, PCRE2_NO_UTF_CHECK, data_.get(), nullptr);
    if (rc < 0) return std::nullopt;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data_.get());
    return Span{ovector[0], ovector[1]};
  }

 private:
  Pcre2Rule(CodePtr code, MatchDataPtr data) : code_(std::move(code)), data_(std::move(data)) {}
  CodePtr code_;
  MatchDataPtr data_;  // scratch for one match at a time; this bench is single-threaded
};

std::vector<Pcre2Rule> pcre2_rules(const std::vector<PatternRule>& rules) {
  std::vector<Pcre2Rule> compiled;
  for (const PatternRule& rule : rules) {
    if (auto pcre = Pcre2Rule::compile(rule.pattern.pattern())) {
      compiled.push_back(std::move(*pcre));
    } else {
      std::fprintf(stderr, "PCRE2 could not compile %s\n", rule.pattern.pattern().c_str());
    }
  }
  return compiled;
}

// What each side computes, reduced to numbers both can be checked on.
std::uint64_t pcre2_pii(const std::vector<Pcre2Rule>& rules, std::string_view text) {
  std::uint64_t matches = 0;
  for (const Pcre2Rule& rule : rules) {
    std::optional<Span> first;
    for (auto span = rule.find(text, 0); span; span = rule.find(text, span->end)) {
      if (!first) first = span;
      ++matches;
    }
    benchmark::DoNotOptimize(first);
  }
  return matches;
}

std::uint64_t tolmark_pii(const DpdpPiiSniffer& sniffer, std::string_view text) {
  std::uint64_t matches = 0;
  for (const auto& finding : sniffer.scan(text)) matches += finding.occurrences;
  return matches;
}

std::uint64_t pcre2_secrets(const std::vector<Pcre2Rule>& rules, std::string_view text) {
  std::uint64_t findings = 0;
  tolmark::engines::for_each_line(text, [&](std::string_view line) {
    for (const Pcre2Rule& rule : rules) {
      if (rule.find(line, 0)) ++findings;
    }
  });
  return findings;
}

std::vector<std::string_view> corpus_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  tolmark::engines::for_each_line(text, [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

std::uint64_t pcre2_sql(const std::vector<Pcre2Rule>& rules,
                        const std::vector<std::string_view>& queries) {
  std::uint64_t blocked = 0;
  for (std::string_view query : queries) {
    for (const Pcre2Rule& rule : rules) {
      if (rule.find(query, 0)) {
        ++blocked;
        break;
      }
    }
  }
  return blocked;
}

std::uint64_t tolmark_sql(const SqlInterceptor& interceptor,
                          const std::vector<std::string_view>& queries) {
  std::uint64_t blocked = 0;
  for (std::string_view query : queries) blocked += interceptor.inspect(query).is_blocked();
  return blocked;
}

template <typename Work>
void run_timed(benchmark::State& state, std::size_t bytes, Work work) {
  for (auto _ : state) benchmark::DoNotOptimize(work());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// Collects the per-iteration CPU time of every run so the ratios can be printed after the
// table. CPU time, not wall time: the work is single-threaded and the machine may be shared.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so saved logs stay plain text.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.iterations > 0) {
        seconds_[run.benchmark_name()] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  void print_ratios(const std::vector<std::string>& engines) const {
    std::printf("\nthroughput tolmark / pcre2-jit, by CPU time (target >= 0.50):\n");
    for (const std::string& engine : engines) {
      const auto ours = seconds_.find(engine + "/tolmark");
      const auto theirs = seconds_.find(engine + "/pcre2_jit");
      if (ours == seconds_.end() || theirs == seconds_.end() || ours->second <= 0) continue;
      std::printf("  %-8s %.2f\n", engine.c_str(), theirs->second / ours->second);
    }
  }

 private:
  std::map<std::string, double> seconds_;  // benchmark name -> CPU time per iteration
};

std::optional<std::string> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream contents;
  contents << in.rdbuf();
  return std::move(contents).str();
}

void report_disagreement(const char* engine, std::uint64_t ours, std::uint64_t theirs) {
  if (ours != theirs) {
    std::printf("note: %s results differ: tolmark %llu, pcre2 %llu\n", engine,
                static_cast<unsigned long long>(ours), static_cast<unsigned long long>(theirs));
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  if (const char* env = std::getenv("TOLMARK_BENCH_CORPUS")) path = env;
  // Take our own flag out before Google Benchmark sees the arguments.
  constexpr std::string_view kCorpusFlag = "--corpus=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg.substr(0, kCorpusFlag.size()) == kCorpusFlag) {
      path = std::string(arg.substr(kCorpusFlag.size()));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (path.empty()) {
    std::printf(
        "engines_bench: no corpus given (--corpus=FILE or TOLMARK_BENCH_CORPUS; "
        "bench/make_corpus.py writes one); skipping.\n");
    return 0;
  }
  const std::optional<std::string> corpus_text = read_file(path.c_str());
  if (!corpus_text) {
    std::fprintf(stderr, "engines_bench: cannot read %s\n", path.c_str());
    return 1;
  }
  const std::string_view corpus = *corpus_text;
  {
    int error = 0;
    PCRE2_SIZE offset = 0;
    CodePtr any(
        pcre2_compile(reinterpret_cast<PCRE2_SPTR>(""), 0, PCRE2_UTF, &error, &offset, nullptr));
    MatchDataPtr data(pcre2_match_data_create_from_pattern(any.get(), nullptr));
    if (pcre2_match(any.get(), reinterpret_cast<PCRE2_SPTR>(corpus.data()), corpus.size(), 0, 0,
                    data.get(), nullptr) < 0) {
      std::fprintf(stderr, "engines_bench: %s is not valid UTF-8\n", path.c_str());
      return 1;
    }
  }

  const DpdpPiiSniffer sniffer;
  const SecretScanner scanner;
  const SqlInterceptor interceptor;
  const std::vector<Pcre2Rule> pii_pcre = pcre2_rules(sniffer.rules());
  const std::vector<Pcre2Rule> secret_pcre = pcre2_rules(scanner.rules());
  const std::vector<Pcre2Rule> sql_pcre = pcre2_rules(interceptor.rules());
  const std::vector<std::string_view> queries = corpus_lines(corpus);

  std::printf("corpus: %s, %zu bytes, %zu lines\n", path.c_str(), corpus.size(), queries.size());
  report_disagreement("pii", tolmark_pii(sniffer, corpus), pcre2_pii(pii_pcre, corpus));
  report_disagreement("secrets", scanner.scan(corpus).size(), pcre2_secrets(secret_pcre, corpus));
  report_disagreement("sql", tolmark_sql(interceptor, queries), pcre2_sql(sql_pcre, queries));

  const std::size_t bytes = corpus.size();
  benchmark::RegisterBenchmark("pii/tolmark", [&](benchmark::State& state) {
    run_timed(state, bytes, [&] { return tolmark_pii(sniffer, corpus); });
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("pii/pcre2_jit", [&](benchmark::State& state) {
    run_timed(state, bytes, [&] { return pcre2_pii(pii_pcre, corpus); });
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("secrets/tolmark", [&](benchmark::State& state) {
    run_timed(state, bytes, [&] { return scanner.scan(corpus).size(); });
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("secrets/pcre2_jit", [&](benchmark::State& state) {
    run_timed(state, bytes, [&] { return pcre2_secrets(secret_pcre, corpus); });
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sql/tolmark", [&](benchmark::State& state) {
    run_timed(state, bytes, [&] { return tolmark_sql(interceptor, queries); });
  })->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("sql/pcre2_jit", [&](benchmark::State& state) {
    run_timed(state, bytes, [&] { return pcre2_sql(sql_pcre, queries); });
  })->Unit(benchmark::kMillisecond);

  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.print_ratios({"pii", "secrets", "sql"});
  benchmark::Shutdown();
  return 0;
}
