# The pattern engine against PCRE2 (a test-only oracle), and the libFuzzer harness.
#
# PCRE2 is found with pkg-config (Debian: libpcre2-dev) and linked into tests and benchmarks
# only, never into the program. The oracle library is shared with bench/regex.cmake, which
# defines it itself when the tests are not configured.

find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::PCRE2)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET GLOBAL libpcre2-8)
endif()

add_library(tolmark_pcre2_oracle STATIC
  ${CMAKE_CURRENT_LIST_DIR}/pcre2_oracle.cc
  ${CMAKE_CURRENT_LIST_DIR}/oracle_text_generator.cc)
target_include_directories(tolmark_pcre2_oracle PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tolmark_pcre2_oracle PUBLIC tolmark_regex PkgConfig::PCRE2)

tolmark_add_test(regex_pcre2_differential_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pcre2_differential_test.cc
  LIBS tolmark_pcre2_oracle tolmark_regex tolmark_regex_set_reference)
# RegexSet over the engines' real rule tables.
tolmark_add_test(regex_set_rules_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/regex_set_rules_test.cc
  LIBS tolmark_pcre2_oracle tolmark_regex_set_reference tolmark_engines)

# libFuzzer harness for compile + match. Needs clang; scripts/fuzz configures a separate build
# directory with CC=clang CXX=clang++ -DTOLMARK_FUZZ=ON and runs it for a bounded time.
option(TOLMARK_FUZZ "Build the libFuzzer harness of the pattern engine (clang only)" OFF)
if(TOLMARK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TOLMARK_FUZZ needs clang (configure with CXX=clang++)")
  endif()
  add_executable(regex_fuzzer ${CMAKE_CURRENT_LIST_DIR}/fuzz/regex_fuzzer.cc)
  target_link_libraries(regex_fuzzer PRIVATE tolmark_regex)
  target_compile_options(regex_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(regex_fuzzer PRIVATE -fsanitize=fuzzer)
  add_executable(regex_set_fuzzer ${CMAKE_CURRENT_LIST_DIR}/fuzz/regex_set_fuzzer.cc)
  target_link_libraries(regex_set_fuzzer PRIVATE tolmark_regex_set_reference)
  target_compile_options(regex_set_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(regex_set_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
