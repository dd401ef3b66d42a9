# The pipe mode (--pipe, --pipe-plain): records from standard input, one JSON answer per line.
target_sources(tolmark_scan PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pipe_mode.cc)
target_link_libraries(tolmark_scan PRIVATE nlohmann_json::nlohmann_json)
