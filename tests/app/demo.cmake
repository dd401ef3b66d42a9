# Tests of the full demonstration and the shred demonstration.
add_library(tolmark_demo_test_steps STATIC ${CMAKE_CURRENT_LIST_DIR}/demo_test_steps.cc)
target_link_libraries(tolmark_demo_test_steps PUBLIC tolmark_commands)

# The demonstration with one step made to misbehave, run by demo_command_test.
add_executable(demo_fault_program ${CMAKE_CURRENT_LIST_DIR}/demo_fault_program.cc)
target_link_libraries(demo_fault_program PRIVATE tolmark_demo_test_steps)

# In process, against stand-in steps and the real guard engines; needs no text engine.
tolmark_add_test(demo_steps_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_steps_test.cc
  LIBS tolmark_demo_test_steps)

# End to end, through run_demo and the built program.
tolmark_add_test(demo_command_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/demo_command_test.cc
  LIBS tolmark_demo_test_steps)
target_compile_definitions(demo_command_test
  PRIVATE TOLMARK_DEMO_FAULT_PROGRAM="$<TARGET_FILE:demo_fault_program>")
add_dependencies(demo_command_test demo_fault_program)
