# Cross-compiling for x86-64 Windows with Debian's MinGW-w64 (package g++-mingw-w64-x86-64-posix,
# the POSIX thread model, which std::thread and std::jthread need). Used by scripts/build-windows:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
#     -DOPENSSL_ROOT_DIR=<libcrypto built by scripts/build-openssl-mingw> \
#     -DTOLMARK_UNICODE_TABLES_GENERATOR=<host tool> -DTOLMARK_UPPER_CASE_TABLE_GENERATOR=<host tool>
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_tolmark_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_tolmark_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tolmark_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_tolmark_mingw}-windres)

# Libraries come from the MinGW-w64 sysroot and the cross-built libcrypto only; header-only
# packages (nlohmann-json, asio) are taken from the build machine's /usr/include.
set(CMAKE_FIND_ROOT_PATH /usr/${_tolmark_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)
