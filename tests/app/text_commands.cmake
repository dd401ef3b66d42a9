# The scan-pii, scan-secrets and inspect-sql commands: their handlers in-process and the built
# program end to end.
tolmark_add_test(text_commands_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/text_commands_test.cc
  LIBS tolmark_commands)
