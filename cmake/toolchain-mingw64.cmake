# x86_64 Windows: Orvantis.exe and a 64-bit VORLIX.dll for its tests; tests run under Wine.
set(VX_MINGW_PROCESSOR x86_64)
set(VX_MINGW_RUNNER ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-toolchain-common.cmake)
