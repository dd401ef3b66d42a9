# Precision and recall of the identifier catalogue against the sniffer's rules, and redaction
# cost; prints a table (see the head of identifiers_bench.cc).
add_executable(identifiers_bench
  ${CMAKE_CURRENT_LIST_DIR}/identifiers_bench.cc
  ${PROJECT_SOURCE_DIR}/tests/engines/identifier_examples.cc)
target_link_libraries(identifiers_bench PRIVATE tolmark_engines tolmark_scan)
