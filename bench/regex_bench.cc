// Pattern engine benchmark: our engine (tolmark) against PCRE2 and RE2, side by side in one run,
// with a summary of ratios and growth at the end.
//
// How to run (from the repository root):
//   cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTOLMARK_BUILD_BENCH=ON
//   cmake --build build-bench --target regex_bench
//   python3 bench/make_corpus.py build-bench/regex_corpus.txt          # 16 MiB, seeded
//   build-bench/bin/regex_bench --corpus=build-bench/regex_corpus.txt
// Without --corpus (or TOLMARK_BENCH_CORPUS in the environment) the realistic part is skipped
// and only the adversarial part runs. Google Benchmark flags work as usual, e.g.
// --benchmark_filter=adversarial.
//
// (a) Realistic throughput. Each rule set of the three text engines (4 personal-data rules, 6
//     secret rules, 5 SQL rules; the tables are copied below so the benchmark pins the engine,
//     not the engines) is run rule by rule over the whole corpus, every non-overlapping match
//     counted. Compared with PCRE2-JIT given the plain patterns under UTF + UCP (what a C++
//     user would reach for; its \b, \d, \s are close to ours but not the same) and with RE2
//     (ASCII \b, \d, \s). Target: at least half of PCRE2-JIT's throughput for every rule set.
// (b) Adversarial input at 64 KiB, 256 KiB and 1 MiB: "/* " repeated with no closing for the
//     comment rule, and "a." repeated then "@" for the e-mail rule; compared with PCRE2's
//     interpreter and JIT given the exact-semantics rewrite (look-around \b), which is what
//     matching our semantics with PCRE2 costs. Target: 4x the input costs at most 4.6x the time.
//     PCRE2 runs are capped: a size whose quadratic estimate from the previous size exceeds
//     kPcre2CapSeconds is skipped and reported so, and a match limit stops a runaway call.
//
// Counts of matches per rule and engine are printed too: they differ between engines only
// where the plain PCRE2/RE2 semantics differ from ours.
#include <benchmark/benchmark.h>
#include <re2/re2.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "regex/regex.h"
#include "tests/regex/pcre2_oracle.h"

namespace {

using tolmark::regex::Regex;
using tolmark::regex::testing::Pcre2Options;
using tolmark::regex::testing::Pcre2Regex;
using tolmark::regex::testing::Pcre2Status;

struct RuleSet {
  const char* key;
  std::vector<const char*> patterns;
};

const std::vector<RuleSet>& rule_sets() {
  static const std::vector<RuleSet> sets = {
      {"pii",
       {R"(\b[2-9]{1}[0-9]{3}[-\s]?[0-9]{4}[-\s]?[0-9]{4}\b)", R"(\b[A-Z]{5}[0-9]{4}[A-Z]{1}\b)",
        R"(\b(\+91[-\s]?)?[6-9]\d{9}\b)", R"(\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}\b)"}},
      {"secrets",
       {R"(\bAKIA[0-9A-Z]{16}\b)", R"(\bsk-[a-zA-Z0-9]{32,}\b)", R"(\bghp_[a-zA-Z0-9]{36}\b)",
        R"(\bxox[baprs]-[0-9a-zA-Z]{10,}\b)", R"(-----BEGIN (RSA|OPENSSH|EC) PRIVATE KEY-----)",
        R"(\bsk_live_[0-9a-zA-Z]{24,}\b)"}},
      {"sql",
       {R"((?i)(\b(or|and)\b\s+['\d]+\s*=\s*['\d]+))", R"((?i)(\bunion\s+(all\s+)?select\b))",
        R"((?i)(\bdrop\s+(table|database|schema)\b|\btruncate\s+table\b))", R"((--|#|/\*.*\*/))",
        R"((?i)(\b(pg_sleep|sleep|waitfor\s+delay)\b))"}},
  };
  return sets;
}

constexpr const char* kCommentRule = R"((--|#|/\*.*\*/))";
constexpr const char* kEmailRule = R"(\b[a-zA-Z0-9._%+-]+@[a-zA-Z0-9.-]+\.[a-zA-Z]{2,}\b)";
constexpr double kPcre2CapSeconds = 10.0;
// Repetitions of our engine's and the realistic runs; the summary takes the fastest.
constexpr int kRepetitions = 3;
constexpr std::uint32_t kPcre2MatchLimit = 1'000'000'000;

std::string g_corpus;

// --- one "count every match" function per engine ------------------------------------------

std::size_t count_ours(const Regex& regex, std::string_view text) {
  std::size_t n = 0;
  for (const auto& m : regex.find_all(text)) {
    benchmark::DoNotOptimize(m);
    ++n;
  }
  return n;
}

// Returns nullopt when PCRE2 stopped on a limit.
std::optional<std::size_t> count_pcre2(const Pcre2Regex& regex, std::string_view text) {
  std::size_t n = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    // The text is validated once; re-checking it on every call would make the loop quadratic.
    auto r = regex.find(text, start, /*text_is_valid_utf8=*/true);
    if (r.status == Pcre2Status::kNoMatch) break;
    if (r.status != Pcre2Status::kMatch) return std::nullopt;
    ++n;
    start = r.match.end > r.match.begin ? r.match.end : r.match.end + 1;
  }
  return n;
}

std::size_t count_re2(const re2::RE2& regex, std::string_view text) {
  std::size_t n = 0;
  std::size_t start = 0;
  re2::StringPiece whole(text.data(), text.size());
  re2::StringPiece m;
  while (start <= text.size() &&
         regex.Match(whole, start, text.size(), re2::RE2::UNANCHORED, &m, 1)) {
    ++n;
    const std::size_t end = static_cast<std::size_t>(m.data() - text.data()) + m.size();
    start = m.empty() ? end + 1 : end;
  }
  return n;
}

std::vector<Regex> compile_ours(const RuleSet& set) {
  std::vector<Regex> out;
  for (const char* p : set.patterns) {
    std::optional<Regex> r = Regex::compile(p);
    if (r) out.push_back(*r);
  }
  return out;
}

std::vector<Pcre2Regex> compile_pcre2_plain(const RuleSet& set) {
  std::vector<Pcre2Regex> out;
  Pcre2Options options;
  options.jit = true;
  for (const char* p : set.patterns) {
    std::optional<Pcre2Regex> r = Pcre2Regex::compile(p, options);
    if (r) out.push_back(*r);
  }
  return out;
}

std::vector<std::unique_ptr<re2::RE2>> compile_re2(const RuleSet& set) {
  std::vector<std::unique_ptr<re2::RE2>> out;
  re2::RE2::Options options;
  options.set_log_errors(false);
  options.set_max_mem(64 << 20);
  for (const char* p : set.patterns) {
    auto r = std::make_unique<re2::RE2>(p, options);
    if (r->ok()) out.push_back(std::move(r));
  }
  return out;
}

// --- summary data, filled by the benchmarks and the reporter ------------------------------

std::map<std::string, double> g_seconds;       // benchmark name -> least CPU seconds per iteration
std::map<std::string, std::string> g_skipped;  // benchmark name -> why it did not run
std::map<std::string, std::vector<std::size_t>> g_counts;  // "set/engine" -> matches per rule

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      // The registered name, without the "/iterations:1" or "/min_time:..." suffixes.
      const std::string name = run.run_name.function_name;
      if (run.error_occurred) {
        g_skipped[name] = run.error_message;
      } else if (run.iterations > 0) {
        // CPU time: the machines this runs on are shared, and wall time there measures the
        // neighbours as much as the engines.
        // The fastest repetition: noise from other processes only ever adds time.
        const double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        auto [it, inserted] = g_seconds.emplace(name, seconds);
        if (!inserted && seconds < it->second) it->second = seconds;
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// --- (a) realistic throughput -------------------------------------------------------------

void register_realistic() {
  for (const RuleSet& set : rule_sets()) {
    const std::string base = std::string("realistic/") + set.key + "/";
    benchmark::RegisterBenchmark((std::string("compile/") + set.key + "/tolmark").c_str(),
                                 [&set](benchmark::State& state) {
                                   for (auto _ : state) {
                                     benchmark::DoNotOptimize(compile_ours(set));
                                   }
                                 });
    benchmark::RegisterBenchmark(
        (base + "tolmark").c_str(),
        [&set](benchmark::State& state) {
          const std::vector<Regex> rules = compile_ours(set);
          if (rules.size() != set.patterns.size()) {
            state.SkipWithError("a rule does not compile");
            return;
          }
          std::vector<std::size_t> counts(rules.size());
          for (auto _ : state) {
            for (std::size_t i = 0; i < rules.size(); ++i)
              counts[i] = count_ours(rules[i], g_corpus);
          }
          g_counts[std::string(set.key) + "/tolmark"] = counts;
          state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_corpus.size()));
        })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark(
        (base + "pcre2_jit").c_str(),
        [&set](benchmark::State& state) {
          const std::vector<Pcre2Regex> rules = compile_pcre2_plain(set);
          if (rules.size() != set.patterns.size()) {
            state.SkipWithError("a rule does not compile in PCRE2");
            return;
          }
          std::vector<std::size_t> counts(rules.size());
          for (auto _ : state) {
            for (std::size_t i = 0; i < rules.size(); ++i) {
              counts[i] = count_pcre2(rules[i], g_corpus).value_or(0);
            }
          }
          g_counts[std::string(set.key) + "/pcre2_jit"] = counts;
          state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_corpus.size()));
        })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions);
    benchmark::RegisterBenchmark(
        (base + "re2").c_str(),
        [&set](benchmark::State& state) {
          const auto rules = compile_re2(set);
          if (rules.size() != set.patterns.size()) {
            state.SkipWithError("a rule does not compile in RE2");
            return;
          }
          std::vector<std::size_t> counts(rules.size());
          for (auto _ : state) {
            for (std::size_t i = 0; i < rules.size(); ++i)
              counts[i] = count_re2(*rules[i], g_corpus);
          }
          g_counts[std::string(set.key) + "/re2"] = counts;
          state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * g_corpus.size()));
        })
        ->Unit(benchmark::kMillisecond)
        ->Repetitions(kRepetitions);
  }
  // One rule at a time, to show where the time of a rule set goes.
  for (const RuleSet& set : rule_sets()) {
    for (std::size_t i = 0; i < set.patterns.size(); ++i) {
      const std::string base = std::string("rule/") + set.key + "/" + std::to_string(i + 1) + "/";
      const char* pattern = set.patterns[i];
      benchmark::RegisterBenchmark((base + "tolmark").c_str(),
                                   [pattern](benchmark::State& state) {
                                     std::optional<Regex> regex = Regex::compile(pattern);
                                     if (!regex) {
                                       state.SkipWithError("does not compile");
                                       return;
                                     }
                                     for (auto _ : state)
                                       benchmark::DoNotOptimize(count_ours(*regex, g_corpus));
                                     state.SetBytesProcessed(static_cast<std::int64_t>(
                                         state.iterations() * g_corpus.size()));
                                   })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.1);
      benchmark::RegisterBenchmark(
          (base + "pcre2_jit").c_str(),
          [pattern](benchmark::State& state) {
            Pcre2Options options;
            options.jit = true;
            std::optional<Pcre2Regex> regex = Pcre2Regex::compile(pattern, options);
            if (!regex) {
              state.SkipWithError("does not compile");
              return;
            }
            for (auto _ : state) benchmark::DoNotOptimize(count_pcre2(*regex, g_corpus));
            state.SetBytesProcessed(
                static_cast<std::int64_t>(state.iterations() * g_corpus.size()));
          })
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.1);
    }
  }
}

// --- (b) adversarial growth ---------------------------------------------------------------

struct Adversary {
  const char* key;
  const char* pattern;
  std::string (*make)(std::size_t bytes);
};

std::string repeat_to(std::string_view unit, std::size_t bytes) {
  std::string s;
  s.reserve(bytes);
  while (s.size() + unit.size() <= bytes) s += unit;
  return s;
}

const Adversary kAdversaries[] = {
    {"comment", kCommentRule, [](std::size_t bytes) { return repeat_to("/* ", bytes); }},
    {"email", kEmailRule, [](std::size_t bytes) { return repeat_to("a.", bytes - 1) + "@"; }},
};

constexpr std::size_t kSizes[] = {64 << 10, 256 << 10, 1 << 20};

std::string size_label(std::size_t bytes) {
  return bytes >= (1 << 20) ? std::to_string(bytes >> 20) + "MiB"
                            : std::to_string(bytes >> 10) + "KiB";
}

std::string adversarial_name(const Adversary& a, std::size_t bytes, const char* engine) {
  return std::string("adversarial/") + a.key + "/" + size_label(bytes) + "/" + engine;
}

void register_adversarial() {
  for (const Adversary& a : kAdversaries) {
    for (std::size_t bytes : kSizes) {
      benchmark::RegisterBenchmark(
          adversarial_name(a, bytes, "tolmark").c_str(),
          [&a, bytes](benchmark::State& state) {
            const std::string text = a.make(bytes);
            std::optional<Regex> regex = Regex::compile(a.pattern);
            if (!regex) {
              state.SkipWithError("does not compile");
              return;
            }
            for (auto _ : state) benchmark::DoNotOptimize(count_ours(*regex, text));
            state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
          })
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(kRepetitions);
      for (const bool jit : {false, true}) {
        const char* engine = jit ? "pcre2_jit_exact" : "pcre2_interp_exact";
        const std::string name = adversarial_name(a, bytes, engine);
        const std::string previous =
            bytes == kSizes[0] ? std::string() : adversarial_name(a, bytes / 4, engine);
        benchmark::RegisterBenchmark(
            name.c_str(),
            [&a, bytes, jit, name, previous](benchmark::State& state) {
              // PCRE2 on these inputs may be quadratic: estimate from the previous size and
              // skip what would take minutes.
              if (!previous.empty()) {
                auto it = g_seconds.find(previous);
                if (it == g_seconds.end()) {
                  state.SkipWithError("skipped: a smaller size was already skipped or stopped");
                  return;
                }
                const double estimate = it->second * 16;
                if (estimate > kPcre2CapSeconds) {
                  char why[160];
                  std::snprintf(why, sizeof why,
                                "skipped: quadratic estimate %.0f s from %.2f s at a quarter "
                                "of the size (cap %.0f s)",
                                estimate, it->second, kPcre2CapSeconds);
                  state.SkipWithError(why);
                  return;
                }
              }
              const std::string text = a.make(bytes);
              Pcre2Options options;
              options.jit = jit;
              options.match_limit = kPcre2MatchLimit;
              std::optional<std::string> exact = tolmark::regex::testing::to_pcre2_exact(a.pattern);
              std::optional<Pcre2Regex> regex =
                  exact ? Pcre2Regex::compile(*exact, options) : std::nullopt;
              if (!regex) {
                state.SkipWithError("does not compile in PCRE2");
                return;
              }
              for (auto _ : state) {
                if (!count_pcre2(*regex, text)) {
                  state.SkipWithError("PCRE2 stopped at its match limit");
                  break;
                }
              }
              state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
            })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
      }
    }
  }
}

// --- summary --------------------------------------------------------------------------------

std::optional<double> seconds_of(const std::string& name) {
  auto it = g_seconds.find(name);
  if (it == g_seconds.end()) return std::nullopt;
  return it->second;
}

void print_summary() {
  std::printf("\n== Summary ==\n");
  if (!g_corpus.empty()) {
    const double mb = static_cast<double>(g_corpus.size()) / (1 << 20);
    std::printf("(a) Realistic corpus, %.1f MiB, every rule of a set over the whole corpus\n", mb);
    std::printf("%-8s %12s %12s %12s %14s %10s  %s\n", "rules", "tolmark", "PCRE2-JIT", "RE2",
                "tolmark/PCRE2", "tolmark/RE2", "target tolmark/PCRE2 >= 0.50");
    for (const RuleSet& set : rule_sets()) {
      const std::string base = std::string("realistic/") + set.key + "/";
      auto ours = seconds_of(base + "tolmark");
      auto pcre = seconds_of(base + "pcre2_jit");
      auto re2 = seconds_of(base + "re2");
      auto rate = [mb](std::optional<double> s) { return s ? mb / *s : 0.0; };
      std::printf("%-8s %9.0f MB/s %7.0f MB/s %7.0f MB/s %14.2f %10.2f  %s\n", set.key, rate(ours),
                  rate(pcre), rate(re2), ours && pcre ? *pcre / *ours : 0.0,
                  ours && re2 ? *re2 / *ours : 0.0,
                  ours && pcre ? (*pcre / *ours >= 0.5 ? "met" : "MISSED") : "n/a");
    }
    std::printf("Matches per rule (tolmark / PCRE2-JIT plain / RE2 plain):\n");
    for (const RuleSet& set : rule_sets()) {
      const auto& ours = g_counts[std::string(set.key) + "/tolmark"];
      const auto& pcre = g_counts[std::string(set.key) + "/pcre2_jit"];
      const auto& re2 = g_counts[std::string(set.key) + "/re2"];
      for (std::size_t i = 0; i < set.patterns.size(); ++i) {
        auto at = [i](const std::vector<std::size_t>& v) {
          return i < v.size() ? std::to_string(v[i]) : std::string("-");
        };
        std::printf("  %-7s %zu  %8s %8s %8s  %s\n", set.key, i + 1, at(ours).c_str(),
                    at(pcre).c_str(), at(re2).c_str(), set.patterns[i]);
      }
    }
  } else {
    std::printf("(a) Realistic corpus: not run (no --corpus)\n");
  }
  std::printf("(b) Adversarial inputs: seconds per search; growth = time ratio for 4x input\n");
  std::printf("%-8s %-20s %10s %10s %10s %9s %9s  %s\n", "input", "engine", "64 KiB", "256 KiB",
              "1 MiB", "x(256/64)", "x(1M/256)", "target growth <= 4.6");
  for (const Adversary& a : kAdversaries) {
    for (const char* engine : {"tolmark", "pcre2_interp_exact", "pcre2_jit_exact"}) {
      std::optional<double> t[3];
      std::string cells[3];
      for (int i = 0; i < 3; ++i) {
        t[i] = seconds_of(adversarial_name(a, kSizes[i], engine));
        char cell[32];
        const std::string name = adversarial_name(a, kSizes[i], engine);
        if (t[i]) {
          std::snprintf(cell, sizeof cell, "%.4f", *t[i]);
        } else {
          std::snprintf(cell, sizeof cell, "%s", g_skipped.count(name) ? "skipped" : "not run");
        }
        cells[i] = cell;
      }
      auto growth = [](std::optional<double> lo, std::optional<double> hi) {
        char cell[32] = "-";
        if (lo && hi && *lo > 0) std::snprintf(cell, sizeof cell, "%.2f", *hi / *lo);
        return std::string(cell);
      };
      std::string verdict = "n/a";
      if (t[0] && t[1] && t[2]) {
        verdict = (*t[1] / *t[0] <= 4.6 && *t[2] / *t[1] <= 4.6) ? "met" : "MISSED";
      }
      std::printf("%-8s %-20s %10s %10s %10s %9s %9s  %s\n", a.key, engine, cells[0].c_str(),
                  cells[1].c_str(), cells[2].c_str(), growth(t[0], t[1]).c_str(),
                  growth(t[1], t[2]).c_str(), verdict.c_str());
    }
  }
  for (const auto& [name, why] : g_skipped) {
    std::printf("  %s: %s\n", name.c_str(), why.c_str());
  }
}

bool load_corpus(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  g_corpus = buffer.str();
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string corpus_path;
  if (const char* env = std::getenv("TOLMARK_BENCH_CORPUS")) corpus_path = env;
  // Take our own flag out before Google Benchmark sees the arguments.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.substr(0, 9) == "--corpus=") {
      corpus_path = std::string(arg.substr(9));
    } else {
      argv[kept++] = argv[i];
    }
  }
  argc = kept;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  if (!corpus_path.empty()) {
    if (!load_corpus(corpus_path)) {
      std::fprintf(stderr, "cannot read the corpus %s\n", corpus_path.c_str());
      return 1;
    }
    if (!tolmark::regex::testing::check_utf8(g_corpus)) {
      std::fprintf(stderr, "the corpus %s is not valid UTF-8\n", corpus_path.c_str());
      return 1;
    }
    register_realistic();
  } else {
    std::fprintf(stderr,
                 "no corpus given (--corpus=FILE, see bench/make_corpus.py): realistic part "
                 "skipped\n");
  }
  register_adversarial();

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  print_summary();
  benchmark::Shutdown();
  return 0;
}
