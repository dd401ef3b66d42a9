# Pattern engine benchmark: our engine against PCRE2 (interpreter and JIT) and RE2, side by
# side in one run. Built by the test script so it never rots; run by hand (see the head of
# regex_bench.cc). PCRE2 and RE2 are found with pkg-config and linked here only.
find_package(PkgConfig REQUIRED)
if(NOT TARGET PkgConfig::PCRE2)
  pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET GLOBAL libpcre2-8)
endif()
pkg_check_modules(RE2 REQUIRED IMPORTED_TARGET re2)

# The PCRE2 wrapper and exact-semantics rewrite live with the regex tests; without the tests
# configured, build the same sources here.
if(NOT TARGET tolmark_pcre2_oracle)
  add_library(tolmark_pcre2_oracle STATIC
    ${PROJECT_SOURCE_DIR}/tests/regex/pcre2_oracle.cc
    ${PROJECT_SOURCE_DIR}/tests/regex/oracle_text_generator.cc)
  target_include_directories(tolmark_pcre2_oracle PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(tolmark_pcre2_oracle PUBLIC tolmark_regex PkgConfig::PCRE2)
endif()

add_executable(regex_bench ${CMAKE_CURRENT_LIST_DIR}/regex_bench.cc)
target_link_libraries(regex_bench PRIVATE
  tolmark_regex tolmark_pcre2_oracle PkgConfig::RE2 benchmark::benchmark)
