# The clipboard shield, the event log, the shredder and the device, supply-chain and trust guards.

# The pinning auditor's built-in pin: the product's online-service gateway and the SPKI hash of
# its key. Deployment settings; override with -DTOLMARK_GATEWAY_HOST=... -DTOLMARK_GATEWAY_SPKI_PIN=...
set(TOLMARK_GATEWAY_HOST "telemetry-gateway.brisvane-corp.com" CACHE STRING
    "Host name of the online-service gateway that the pinning auditor pins (35 characters)")
set(TOLMARK_GATEWAY_SPKI_PIN "D1A5E88F2EBBF27DE602C0E9AFEC84D991B04B293D00DE27F11D22AA79487B87"
    CACHE STRING "SPKI SHA-256 of the gateway's key, 64 upper-case hexadecimal characters")

string(LENGTH "${TOLMARK_GATEWAY_HOST}" _tolmark_gateway_host_length)
if(NOT _tolmark_gateway_host_length EQUAL 35 OR NOT TOLMARK_GATEWAY_HOST MATCHES "^[A-Za-z0-9.-]+$")
  message(FATAL_ERROR
    "TOLMARK_GATEWAY_HOST must be a host name of 35 characters, got '${TOLMARK_GATEWAY_HOST}'")
endif()
if(NOT TOLMARK_GATEWAY_SPKI_PIN MATCHES "^[0-9A-F]+$")
  message(FATAL_ERROR "TOLMARK_GATEWAY_SPKI_PIN must be upper-case hexadecimal")
endif()
string(LENGTH "${TOLMARK_GATEWAY_SPKI_PIN}" _tolmark_gateway_pin_length)
if(NOT _tolmark_gateway_pin_length EQUAL 64)
  message(FATAL_ERROR "TOLMARK_GATEWAY_SPKI_PIN must have 64 hexadecimal characters")
endif()

# The pinning auditor's upper-case table is generated at build time by a small program linked to
# ICU (engines/unicode/make_upper_case_table.cc) and written into the build tree; the engines
# library itself does not link ICU, so the program does not load it at start-up.
# When cross-compiling (e.g. MinGW-w64), the generator must run on the build machine: build it
# there first and pass its path in TOLMARK_UPPER_CASE_TABLE_GENERATOR.
if(CMAKE_CROSSCOMPILING)
  set(TOLMARK_UPPER_CASE_TABLE_GENERATOR "" CACHE FILEPATH
      "Host build of tolmark_make_upper_case_table, run when cross-compiling")
  if(NOT TOLMARK_UPPER_CASE_TABLE_GENERATOR)
    message(FATAL_ERROR "cross-compiling: set TOLMARK_UPPER_CASE_TABLE_GENERATOR to a host build "
                        "of tolmark_make_upper_case_table")
  endif()
  set(_tolmark_upper_case_generator ${TOLMARK_UPPER_CASE_TABLE_GENERATOR})
else()
  add_executable(tolmark_make_upper_case_table
    ${CMAKE_CURRENT_LIST_DIR}/unicode/make_upper_case_table.cc)
  target_link_libraries(tolmark_make_upper_case_table PRIVATE ICU::uc)
  set(_tolmark_upper_case_generator tolmark_make_upper_case_table)
endif()

set(TOLMARK_UPPER_CASE_TABLE ${CMAKE_CURRENT_BINARY_DIR}/generated/upper_case_table.cc)
add_custom_command(
  OUTPUT ${TOLMARK_UPPER_CASE_TABLE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${_tolmark_upper_case_generator} ${TOLMARK_UPPER_CASE_TABLE}
  DEPENDS ${_tolmark_upper_case_generator}
  COMMENT "Generating the upper-case table from ICU"
  VERBATIM)

target_sources(tolmark_engines PRIVATE
  ${TOLMARK_UPPER_CASE_TABLE}
  ${CMAKE_CURRENT_LIST_DIR}/debug_quote.cc
  ${CMAKE_CURRENT_LIST_DIR}/clipboard_shield.cc
  ${CMAKE_CURRENT_LIST_DIR}/immutable_siem_logger.cc
  ${CMAKE_CURRENT_LIST_DIR}/dod_shredder.cc
  ${CMAKE_CURRENT_LIST_DIR}/usb_device_guard.cc
  ${CMAKE_CURRENT_LIST_DIR}/package_version.cc
  ${CMAKE_CURRENT_LIST_DIR}/container_cve_scanner.cc
  ${CMAKE_CURRENT_LIST_DIR}/kerberos_radar.cc
  ${CMAKE_CURRENT_LIST_DIR}/unicode_upper_case.cc
  ${CMAKE_CURRENT_LIST_DIR}/mitm_pinning_auditor.cc
)
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/mitm_pinning_auditor.cc APPEND PROPERTY
  COMPILE_DEFINITIONS
    "TOLMARK_GATEWAY_HOST=\"${TOLMARK_GATEWAY_HOST}\""
    "TOLMARK_GATEWAY_SPKI_PIN=\"${TOLMARK_GATEWAY_SPKI_PIN}\"")
