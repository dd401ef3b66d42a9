# Suppressions of tolmark-scan: fingerprints, baselines, inline allows and the project file.
add_library(tolmark_suppressions STATIC
  ${CMAKE_CURRENT_LIST_DIR}/atomic_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/baseline.cc
  ${CMAKE_CURRENT_LIST_DIR}/fingerprint.cc
  ${CMAKE_CURRENT_LIST_DIR}/inline_allow.cc
  ${CMAKE_CURRENT_LIST_DIR}/project_file.cc
  ${CMAKE_CURRENT_LIST_DIR}/suppressor.cc
  ${CMAKE_CURRENT_LIST_DIR}/suppression_rows.cc
  ${CMAKE_CURRENT_LIST_DIR}/suppression_setup.cc
)
target_include_directories(tolmark_suppressions PUBLIC ${PROJECT_SOURCE_DIR})
# tolmark_engines for the hex encoder, tolmark_cli for similar-name suggestions.
target_link_libraries(tolmark_suppressions
  PUBLIC tolmark_crypto tolmark_regex tolmark_engines tolmark_cli
  PRIVATE nlohmann_json::nlohmann_json tolmark_tomlplusplus)
