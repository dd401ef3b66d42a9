# Suppressions of tolmark-scan: fingerprints, baselines, inline allows, the project file.
tolmark_add_test(scan_suppressions_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/baseline_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/fingerprint_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/inline_allow_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/project_file_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/suppressor_test.cc
  LIBS tolmark_suppressions)

# libFuzzer harnesses of the baseline and project-file readers (clang, TOLMARK_FUZZ=ON), run by
# scripts/fuzz.
if(TOLMARK_FUZZ)
  foreach(harness baseline_fuzzer project_file_fuzzer)
    add_executable(${harness} ${CMAKE_CURRENT_LIST_DIR}/fuzz/${harness}.cc)
    target_link_libraries(${harness} PRIVATE tolmark_suppressions)
    target_compile_options(${harness} PRIVATE -fsanitize=fuzzer)
    target_link_options(${harness} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()

# The suppressions of tolmark-scan as a black box.
tolmark_add_test(scan_suppression_cli_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/suppression_cli_test.cc
  LIBS tolmark_suppressions)
target_compile_definitions(scan_suppression_cli_test
  PRIVATE TOLMARK_SCAN_BINARY="$<TARGET_FILE:tolmark-scan>")
add_dependencies(scan_suppression_cli_test tolmark-scan)
