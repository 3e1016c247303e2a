# What both MinGW-w64 toolchains share: Windows with posix threads, a static runtime, libraries
# and headers of the target only. The including file sets VX_MINGW_PROCESSOR (i686 or x86_64)
# and VX_MINGW_RUNNER (the script that runs a built program under Wine) first.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR ${VX_MINGW_PROCESSOR})
set(CMAKE_C_COMPILER ${VX_MINGW_PROCESSOR}-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER ${VX_MINGW_PROCESSOR}-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER ${VX_MINGW_PROCESSOR}-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${VX_MINGW_PROCESSOR}-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_CROSSCOMPILING_EMULATOR ${VX_MINGW_RUNNER})
# The runner that the e2e scripts are given (cmake/VxTesting.cmake).
set(VX_WINE_RUNNER ${VX_MINGW_RUNNER})
