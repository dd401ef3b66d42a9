# The command line: parser, texts, styling and runtime in process, and the built program as a
# black box.
tolmark_add_test(cli_parser_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_parser_test.cc
  LIBS tolmark_cli)
tolmark_add_test(cli_text_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/jaro_test.cc ${CMAKE_CURRENT_LIST_DIR}/text_style_test.cc
  LIBS tolmark_cli)
tolmark_add_test(runtime_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/runtime_test.cc
  LIBS tolmark_runtime)
tolmark_add_test(cli_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/cli_test.cc)
