# The pipe mode of tolmark-scan in process, and the libFuzzer harness of its record reader.
tolmark_add_test(scan_pipe_mode_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pipe_mode_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/../engines/identifier_examples.cc
  LIBS tolmark_scan)

if(TOLMARK_FUZZ)
  add_executable(pipe_fuzzer ${CMAKE_CURRENT_LIST_DIR}/fuzz/pipe_fuzzer.cc)
  target_link_libraries(pipe_fuzzer PRIVATE tolmark_scan nlohmann_json::nlohmann_json)
  target_compile_options(pipe_fuzzer PRIVATE -fsanitize=fuzzer)
  target_link_options(pipe_fuzzer PRIVATE -fsanitize=fuzzer)
endif()
