# RegexSet throughput alone, and the Hyperscan reference harness; both run by
# bench/scan_throughput.sh (never by the test script).
add_executable(regex_set_bench ${CMAKE_CURRENT_LIST_DIR}/regex_set_bench.cc)
target_link_libraries(regex_set_bench PRIVATE tolmark_engines tolmark_regex)
