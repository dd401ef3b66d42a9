# The full demonstration and the shred demonstration.
target_sources(tolmark_commands PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/demo_steps.cc
  ${CMAKE_CURRENT_LIST_DIR}/demo_guard_samples.cc
  ${CMAKE_CURRENT_LIST_DIR}/demo_text_samples.cc
)
# A failed check names its place relative to the source root, not the build machine's path.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/demo_steps.cc APPEND PROPERTY
  COMPILE_OPTIONS "-fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=")
