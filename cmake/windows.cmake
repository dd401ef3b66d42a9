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
