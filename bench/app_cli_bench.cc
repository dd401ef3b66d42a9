// In-process cost of the command line: parsing typical lines and rendering help and error
// texts. The whole-process start-up comparison with /bin/true is bench/process_startup.sh.
//
//   build/bin/app_cli_bench
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/cli_parser.h"

namespace tolmark::app {
namespace {

void run_parse(benchmark::State& state, std::vector<std::string> words) {
  const ParseSettings settings{"brisvane-tolmark", false, false};
  for (auto _ : state) {
    ParseOutcome outcome = parse_command_line(words, settings);
    benchmark::DoNotOptimize(outcome);
  }
}

void BM_ParseCommand(benchmark::State& state) {
  run_parse(state, {"inspect-sql", "--query", "SELECT * FROM employees WHERE dept = 'x' OR 1=1;"});
}
BENCHMARK(BM_ParseCommand);

void BM_RenderTopHelp(benchmark::State& state) { run_parse(state, {"--help"}); }
BENCHMARK(BM_RenderTopHelp);

void BM_SuggestSubcommand(benchmark::State& state) { run_parse(state, {"scan"}); }
BENCHMARK(BM_SuggestSubcommand);

void BM_SuggestLaterSubcommandOption(benchmark::State& state) {
  run_parse(state, {"--query", "x", "demo", "scan-pii", "inspect-sql"});
}
BENCHMARK(BM_SuggestLaterSubcommandOption);

}  // namespace
}  // namespace tolmark::app

BENCHMARK_MAIN();
