// Raw-throughput reference for bench/scan_throughput.sh: Hyperscan (Debian's libhyperscan-dev)
// with all patterns in one database, one thread, counting matching lines like `rg -c`.
//
//   hyperscan_scan PATTERN_FILE FILE...   prints "bytes seconds MiB/s matching-lines"
//
// Patterns are compiled with HS_FLAG_SOM_LEFTMOST and without Unicode mode: Hyperscan cannot
// compile a Unicode \b, so \b, \d and \s are the ASCII ones here, and a match may run across
// a line feed (the file is scanned as one block). It is a reference for the raw rate of a
// multi-pattern engine, not an equal: our engine decides \b for every Unicode word character.
// Each file is read whole before the clock starts; the clock is the thread's CPU time, so a
// busy machine disturbs it less.
#include <hs/hs.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct LineCounter {
  const char* text;
  std::size_t size;
  std::size_t counted_until = 0;  // end of the last line counted
  unsigned long long lines = 0;
};

int on_match(unsigned int /*id*/, unsigned long long /*from*/, unsigned long long to,
             unsigned int /*flags*/, void* context) {
  auto* counter = static_cast<LineCounter*>(context);
  const std::size_t last = to == 0 ? 0 : static_cast<std::size_t>(to) - 1;
  if (to != 0 && last < counter->counted_until) return 0;  // that line is counted
  const void* lf = std::memchr(counter->text + last, '\n', counter->size - last);
  counter->counted_until =
      lf == nullptr ? counter->size
                    : static_cast<std::size_t>(static_cast<const char*>(lf) - counter->text) + 1;
  ++counter->lines;
  return 0;
}

double thread_cpu_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: hyperscan_scan PATTERN_FILE FILE...\n";
    return 2;
  }
  std::ifstream pattern_file(argv[1]);
  std::vector<std::string> patterns;
  for (std::string line; std::getline(pattern_file, line);) {
    if (!line.empty()) patterns.push_back(line);
  }
  std::vector<const char*> expressions;
  std::vector<unsigned> flags;
  std::vector<unsigned> ids;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    expressions.push_back(patterns[i].c_str());
    flags.push_back(HS_FLAG_SOM_LEFTMOST);
    ids.push_back(static_cast<unsigned>(i));
  }
  hs_database_t* db = nullptr;
  hs_compile_error_t* error = nullptr;
  auto compile = [&] {
    return hs_compile_multi(expressions.data(), flags.data(), ids.data(),
                            static_cast<unsigned>(expressions.size()), HS_MODE_BLOCK, nullptr, &db,
                            &error);
  };
  if (compile() != HS_SUCCESS) {
    // Start-of-match tracking makes some large sets too big for Hyperscan; lines are counted
    // from match ends, so the set is compiled again without it (which only makes it faster).
    hs_free_compile_error(error);
    error = nullptr;
    for (unsigned& flag : flags) flag = 0;
    std::cerr << "hyperscan_scan: compiled without HS_FLAG_SOM_LEFTMOST\n";
  }
  if (db == nullptr && compile() != HS_SUCCESS) {
    std::cerr << "hyperscan_scan: " << (error ? error->message : "compile failed") << "\n";
    hs_free_compile_error(error);
    return 1;
  }
  hs_scratch_t* scratch = nullptr;
  if (hs_alloc_scratch(db, &scratch) != HS_SUCCESS) {
    std::cerr << "hyperscan_scan: no scratch\n";
    return 1;
  }
  unsigned long long bytes = 0;
  unsigned long long lines = 0;
  double seconds = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LineCounter counter{text.data(), text.size()};
    const double start = thread_cpu_seconds();
    hs_scan(db, text.data(), static_cast<unsigned>(text.size()), 0, scratch, on_match, &counter);
    seconds += thread_cpu_seconds() - start;
    bytes += text.size();
    lines += counter.lines;
  }
  std::printf("%llu %.6f %.1f %llu\n", bytes, seconds,
              seconds > 0 ? static_cast<double>(bytes) / (1 << 20) / seconds : 0.0, lines);
  hs_free_scratch(scratch);
  hs_free_database(db);
  return 0;
}
