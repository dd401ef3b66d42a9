# Settings of the Windows build (cross-compiled with MinGW-w64, see mingw-w64-x86_64.cmake).
# The program is one self-contained .exe: the C++ runtime, winpthreads and the cross-built
# libcrypto are linked in, so nothing beside the system's own DLLs has to travel with it.
# Unicode tables come from host builds of the generators (no ICU for Windows); HTTPS goes
# through WinHTTP, so libcurl is not used. With TOLMARK_BUILD_TESTS only the Windows programs
# of tests/windows are built: the Linux build's tests run against them under Wine.
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0A00)
add_link_options(-static)
set(OPENSSL_USE_STATIC_LIBS TRUE)
link_libraries(ws2_32 mswsock)  # Asio (the runtime) on Winsock

# The header-only packages of the build machine (nlohmann-json, asio, toml++) live in
# /usr/include, which must not be searched for a Windows build (its C library headers would
# shadow MinGW's). A folder of links to just these headers stands in for it.
set(_tolmark_host_headers ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${_tolmark_host_headers})
foreach(_tolmark_header nlohmann asio asio.hpp toml++)
  file(CREATE_LINK /usr/include/${_tolmark_header} ${_tolmark_host_headers}/${_tolmark_header}
    SYMBOLIC)
endforeach()
set(ASIO_INCLUDE_DIR ${_tolmark_host_headers} CACHE PATH "asio headers" FORCE)
set(TOMLPLUSPLUS_INCLUDE_DIR ${_tolmark_host_headers} CACHE PATH "toml++ headers" FORCE)
# Defined before find_package(nlohmann_json), whose target file then keeps this definition.
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES ${_tolmark_host_headers})
