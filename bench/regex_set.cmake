# RegexSet throughput alone, and the Hyperscan reference harness; both run by
# bench/scan_throughput.sh (never by the test script).
add_executable(regex_set_bench ${CMAKE_CURRENT_LIST_DIR}/regex_set_bench.cc)
target_link_libraries(regex_set_bench PRIVATE tolmark_engines tolmark_regex)

# Hyperscan (Debian: libhyperscan-dev), linked here only.
find_package(PkgConfig REQUIRED)
pkg_check_modules(TOLMARK_HYPERSCAN REQUIRED IMPORTED_TARGET libhs)
add_executable(hyperscan_scan ${CMAKE_CURRENT_LIST_DIR}/hyperscan_scan.cc)
target_link_libraries(hyperscan_scan PRIVATE PkgConfig::TOLMARK_HYPERSCAN)
