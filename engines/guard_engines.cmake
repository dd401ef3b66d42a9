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

target_sources(tolmark_engines PRIVATE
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
