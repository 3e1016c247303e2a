# Test helpers shared by every folder under tests/.
#
# vx_add_subfolders()
#   adds every folder beside the calling CMakeLists.txt that has a CMakeLists.txt of its own, in
#   the order of their names (tests/ and its folders, bench/). tests/ mirrors the source tree:
#   tests/<folder>/ holds the tests of <folder>/, a folder below it those of one area, and
#   tests/e2e/ the end-to-end tests.
#
# vx_add_gtest(<name> SOURCES <files...> [LIBS <targets...>] [OWN_DISPLAY])
#   builds a GoogleTest program and registers it with ctest as one test. Each run writes a
#   GoogleTest XML report into ${VX_RESULTS_DIR}, from which scripts/test counts the cases.
#   On the cross targets ctest runs it through CMAKE_CROSSCOMPILING_EMULATOR (qemu-i386, Wine);
#   scripts/wine-run gives each Windows test program a Wine state of its own (scripts/wine-isolated)
#   over the template prefix in WINEPREFIX, so they run side by side. OWN_DISPLAY (a Windows
#   program that drives windows with real input): the program runs on an X display of its own
#   (tests/e2e/support/on_own_display.py), as the window-driving e2e tests do.

if(VX_BUILD_TESTS)
  if(CMAKE_CROSSCOMPILING)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    set(VX_GTEST_LIBS GTest::gtest GTest::gmock)
    if(NOT TARGET GTest::gtest)
      add_library(GTest::gtest ALIAS gtest)
      add_library(GTest::gmock ALIAS gmock)
    endif()
  else()
    find_package(GTest REQUIRED)
    set(VX_GTEST_LIBS GTest::gtest GTest::gmock)
  endif()
endif()

function(vx_add_subfolders)
  file(GLOB dirs LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(dir ${dirs})
    if(IS_DIRECTORY ${dir} AND EXISTS ${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

function(vx_add_gtest name)
  cmake_parse_arguments(ARG "OWN_DISPLAY" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/gtest_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${VX_GTEST_LIBS} vx_config)
  if(VX_RUN_TESTS)
    set(report ${VX_RESULTS_DIR}/${name}.xml)
    if(WIN32)
      set(report "Z:${report}")  # Wine's drive for the Linux root
    endif()
    if(ARG_OWN_DISPLAY)
      add_test(NAME ${name}
               COMMAND /usr/bin/python3 ${CMAKE_SOURCE_DIR}/tests/e2e/support/on_own_display.py
                       ${VX_WINE_RUNNER} $<TARGET_FILE:${name}> --gtest_output=xml:${report})
    else()
      add_test(NAME ${name} COMMAND ${name} --gtest_output=xml:${report})
    endif()
  endif()
endfunction()

# vx_add_wine_host(<target> <sources...>)
#   a test host that drives the real VORLIX.dll (Windows builds): linked statically with the
#   common and platform libraries, built after the DLL.
# vx_add_wine_e2e(<name> SCRIPT <script> HOST <target> [RUN_SERIAL])
#   registers `bash <script> <host.exe> <VORLIX.dll> <VX_WINE_RUNNER>` with ctest, 600 s at the
#   most. VX_WINE_RUNNER is scripts/wine-run unless the toolchain names another (the win32 build's
#   scripts/wine32-run). Under scripts/wine-run the script runs in a Wine state of its own
#   (tests/e2e/support/wine_e2e.sh starts it through scripts/wine-isolated: its own prefix over the
#   template $WINEPREFIX, wineserver and network), so e2e tests run side by side; RUN_SERIAL is for
#   a test that needs the machine to itself.
if(NOT DEFINED VX_WINE_RUNNER)
  set(VX_WINE_RUNNER ${CMAKE_SOURCE_DIR}/scripts/wine-run)
endif()
function(vx_add_wine_host target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE vx_common vx_platform vx_config)
  target_link_options(${target} PRIVATE -static)
  add_dependencies(${target} VORLIX)
endfunction()

function(vx_add_wine_e2e name)
  cmake_parse_arguments(ARG "RUN_SERIAL" "SCRIPT;HOST" "" ${ARGN})
  if(VX_RUN_TESTS)
    add_test(NAME ${name}
             COMMAND bash ${ARG_SCRIPT} $<TARGET_FILE:${ARG_HOST}> $<TARGET_FILE:VORLIX>
                     ${VX_WINE_RUNNER})
    set_tests_properties(${name} PROPERTIES TIMEOUT 600)
    if(VX_BITS EQUAL 32)
      # The 32-bit runner keeps one prefix and one wineserver for the whole tier (its Wine state
      # is its own already): the scripts run there one at a time, not in a 64-bit state of their own.
      set_tests_properties(${name} PROPERTIES ENVIRONMENT VX_WINE_ISOLATED=1 RUN_SERIAL TRUE)
    endif()
    if(ARG_RUN_SERIAL)
      set_tests_properties(${name} PROPERTIES RUN_SERIAL TRUE)
    endif()
  endif()
endfunction()

# vx_add_centre_driver(<target> <sources...>)
#   a test driver that reads and drives the running control centre's window from another process
#   (Windows builds): linked with the centre's library and the common controls.
# vx_add_python_e2e(<name> SCRIPT <script> TIMEOUT <seconds> ARGS <args...>)
#   registers `python3 <script> <args...> --work <this build folder>/work --artifacts
#   <build>/artifacts --repo <source root>` with ctest, run through scripts/wine-isolated (its own
#   prefix in WINEPREFIX, its own wineserver and network; VX_WINE_ISOLATED is set) and never
#   beside other tests, as it drives windows on the one X display with real input.
function(vx_add_centre_driver target)
  add_executable(${target} ${ARGN})
  target_link_libraries(${target} PRIVATE vx_centre comctl32)
  target_compile_definitions(${target} PRIVATE UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX)
endfunction()

function(vx_add_python_e2e name)
  cmake_parse_arguments(ARG "" "SCRIPT;TIMEOUT" "ARGS" ${ARGN})
  if(VX_RUN_TESTS)
    add_test(NAME ${name}
             COMMAND ${CMAKE_SOURCE_DIR}/scripts/wine-isolated /usr/bin/python3 ${ARG_SCRIPT} ${ARG_ARGS}
                     --work ${CMAKE_CURRENT_BINARY_DIR}/work
                     --artifacts ${CMAKE_BINARY_DIR}/artifacts
                     --repo ${CMAKE_SOURCE_DIR})
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT} RUN_SERIAL TRUE
      ENVIRONMENT "VX_FILE_VERSION=${VX_FILE_VERSION};VX_REGISTRY_KEY=${VX_REGISTRY_KEY}")
  endif()
endfunction()

# VX_REGISTRY_KEY: the registry key of the built programs as `reg` names it, for the e2e scripts
# (in their environment, and in <build>/generated/vx_registry_key.txt for scripts/demo): HKCU +
# common::kRegistryKeyPrefix, read from common/contract.h where the programs take it from, + the
# build's VX_FILE_VERSION.
file(STRINGS ${CMAKE_SOURCE_DIR}/common/contract.h vx_prefix_line REGEX "kRegistryKeyPrefix\\[\\] =")
if(NOT vx_prefix_line MATCHES "= \"([^\"]+)\"")
  message(FATAL_ERROR "kRegistryKeyPrefix not found in common/contract.h")
endif()
string(REPLACE "\\\\" "\\" vx_prefix "${CMAKE_MATCH_1}")
set(VX_REGISTRY_KEY "HKCU${vx_prefix}${VX_FILE_VERSION}")
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/generated/vx_registry_key.txt
     CONTENT "${VX_REGISTRY_KEY}\n")
