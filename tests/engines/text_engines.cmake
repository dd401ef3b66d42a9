# The three rule-based text engines, one test file each, in their own program.
tolmark_add_test(text_engines_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/dpdp_pii_sniffer_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/secret_scanner_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/sql_interceptor_test.cc
  LIBS tolmark_engines)

# The bulk line scanner over the three engines' rule sets.
tolmark_add_test(line_scanner_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/line_scanner_test.cc
  LIBS tolmark_engines)
