# Refuses an update verification key (TOLMARK_UPDATE_PUBLIC_KEY) that is an encoding of a point
# of small order (those with [8]P = identity): with such a key one fixed signature verifies every
# message, so a build must never be configured with one. Besides the eight canonical encodings,
# the list holds the other encodings of the same points: the sign bit set on a point whose x is
# 0, and y + p for the y values below 19 (y = 0 and y = 1). Keys that are not points at all are
# refused by the program at its first verification (updater/ed25519.cc); this check, in CMake's
# language, cannot take square roots.
# Included by updater/CMakeLists.txt; also runs in script mode for tests:
#   cmake -DTOLMARK_UPDATE_PUBLIC_KEY=HEX -P cmake/check_update_key.cmake
if(CMAKE_SCRIPT_MODE_FILE)
  cmake_minimum_required(VERSION 3.25)
endif()
set(_tolmark_small_order_keys
  # y = 1 (the identity), x = 0; and with the sign bit set
  0100000000000000000000000000000000000000000000000000000000000000
  0100000000000000000000000000000000000000000000000000000000000080
  # y = p - 1 (order 2), x = 0; and with the sign bit set
  ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f
  ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
  # y = 0 (order 4)
  0000000000000000000000000000000000000000000000000000000000000000
  0000000000000000000000000000000000000000000000000000000000000080
  # order 8
  26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc05
  26e8958fc2b227b045c3f489f2ef98f0d5dfac05d3c63339b13802886d53fc85
  c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac037a
  c7176a703d4dd84fba3c0b760d10670f2a2053fa2c39ccc64ec7fd7792ac03fa
  # y + p for y = 0 and y = 1, with either sign bit
  edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f
  edffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
  eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f
  eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff)
if(DEFINED TOLMARK_UPDATE_PUBLIC_KEY)
  string(TOLOWER "${TOLMARK_UPDATE_PUBLIC_KEY}" _tolmark_key_lower)
  if(_tolmark_key_lower IN_LIST _tolmark_small_order_keys)
    message(FATAL_ERROR "TOLMARK_UPDATE_PUBLIC_KEY is a point of small order, not a usable key")
  endif()
endif()
