# i686 Windows, SSE2 arithmetic: the deliverable VORLIX.dll. Tests run under 32-bit Wine in the
# i386 root of scripts/win32-root.
set(VX_MINGW_PROCESSOR i686)
set(VX_MINGW_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine32-run)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake)
set(CMAKE_C_FLAGS_INIT "-msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-msse2 -mfpmath=sse")
