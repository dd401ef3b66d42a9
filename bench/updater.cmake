# Throughput of the update verify path (SHA-256 hex digest and Ed25519) over a 150 MiB buffer,
# against raw OpenSSL SHA-256.
add_executable(updater_verify_bench ${CMAKE_CURRENT_LIST_DIR}/updater_verify_bench.cc)
target_link_libraries(updater_verify_bench PRIVATE
  tolmark_updater tolmark_engines OpenSSL::Crypto benchmark::benchmark)
