# Build settings of the self-update. The verification key is the public half of the update-
# signing key of whoever publishes updates; left empty, every signature check fails and the
# build can never accept an update. The feed address, when set, is where the program looks for
# an update record at start (in the background); left empty, nothing touches the network.
set(TOLMARK_UPDATE_PUBLIC_KEY "" CACHE STRING
  "Ed25519 public key (64 hex digits) that update signatures are verified with")
set(TOLMARK_UPDATE_FEED_URL "" CACHE STRING
  "Address of the update record feed (https://, or http:// to the loopback host); empty: none")
if(NOT TOLMARK_UPDATE_PUBLIC_KEY STREQUAL "" AND
   NOT TOLMARK_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
  message(FATAL_ERROR "TOLMARK_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits")
endif()
if(NOT TOLMARK_UPDATE_PUBLIC_KEY STREQUAL "")
  string(LENGTH "${TOLMARK_UPDATE_PUBLIC_KEY}" _tolmark_key_length)
  if(NOT _tolmark_key_length EQUAL 64)
    message(FATAL_ERROR "TOLMARK_UPDATE_PUBLIC_KEY must be 64 hexadecimal digits")
  endif()
endif()
if(TOLMARK_UPDATE_FEED_URL MATCHES "[\"\\\\]|\n")
  message(FATAL_ERROR "TOLMARK_UPDATE_FEED_URL must not contain quotes, backslashes or newlines")
endif()

set_property(SOURCE update_startup.cc APPEND PROPERTY COMPILE_DEFINITIONS
  "TOLMARK_UPDATE_PUBLIC_KEY=\"${TOLMARK_UPDATE_PUBLIC_KEY}\""
  "TOLMARK_UPDATE_FEED_URL=\"${TOLMARK_UPDATE_FEED_URL}\"")
target_link_libraries(brisvane-tolmark PRIVATE tolmark_updater)
