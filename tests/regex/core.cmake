# Tests of the pattern engine core: parser, Pike VM, semantics, prefilter, the generated
# Unicode tables (checked against ICU, which only the tests link) and the exhaustive sweep
# against a backtracking reference matcher that is linked into tests only.
add_library(tolmark_regex_test_support STATIC
  ${CMAKE_CURRENT_LIST_DIR}/backtrack.cc
  ${CMAKE_CURRENT_LIST_DIR}/tree_dump.cc)
target_include_directories(tolmark_regex_test_support PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tolmark_regex_test_support PUBLIC tolmark_regex)

tolmark_add_test(regex_parse_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/parse_test.cc
  LIBS tolmark_regex_test_support)
tolmark_add_test(regex_exhaustive_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/exhaustive_test.cc
  LIBS tolmark_regex_test_support tolmark_regex_set_reference)
tolmark_add_test(regex_semantics_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/semantics_test.cc
  LIBS tolmark_regex)
tolmark_add_test(regex_unicode_tables_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unicode_tables_test.cc
  LIBS tolmark_regex ICU::uc)
tolmark_add_test(regex_prefilter_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/prefilter_test.cc
  LIBS tolmark_regex_test_support)
tolmark_add_test(regex_pike_vm_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/pike_vm_test.cc
  LIBS tolmark_regex)

# RegexSet against its per-pattern engines.
add_library(tolmark_regex_set_reference STATIC ${CMAKE_CURRENT_LIST_DIR}/set_reference.cc)
target_include_directories(tolmark_regex_set_reference PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(tolmark_regex_set_reference PUBLIC tolmark_regex)
tolmark_add_test(regex_set_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/regex_set_test.cc
  LIBS tolmark_regex_set_reference)
