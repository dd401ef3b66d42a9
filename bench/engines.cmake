# Throughput of the three text engines against the same rules in PCRE2-JIT (UTF + UCP).
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOLMARK_ENGINES_BENCH_PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
add_executable(engines_bench ${CMAKE_CURRENT_LIST_DIR}/engines_bench.cc)
target_link_libraries(engines_bench PRIVATE
  tolmark_engines benchmark::benchmark PkgConfig::TOLMARK_ENGINES_BENCH_PCRE2)
