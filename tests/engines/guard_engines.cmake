# Tests of the clipboard shield, the event log, the shredder and the device, supply-chain and
# trust guards.
tolmark_add_test(guard_engines_test
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/debug_quote_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/clipboard_shield_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/immutable_siem_logger_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/dod_shredder_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/usb_device_guard_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/package_version_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/container_cve_scanner_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/kerberos_radar_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/unicode_upper_case_test.cc
    ${CMAKE_CURRENT_LIST_DIR}/mitm_pinning_auditor_test.cc
  LIBS tolmark_engines)
# The build-time upper-case table against ICU, which only this test program links.
tolmark_add_test(unicode_upper_case_table_test
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/unicode_upper_case_table_test.cc
  LIBS tolmark_engines ICU::uc)
