# The command line in process; the whole-process start-up script is process_startup.sh.
add_executable(app_cli_bench ${CMAKE_CURRENT_LIST_DIR}/app_cli_bench.cc)
target_link_libraries(app_cli_bench PRIVATE tolmark_cli benchmark::benchmark)
