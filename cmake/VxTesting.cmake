# Test helpers shared by every folder under tests/.
#
# vx_add_gtest(<name> SOURCES <files...> [LIBS <targets...>])
#   builds a GoogleTest program and registers it with ctest as one test. Each run writes a
#   GoogleTest XML report into ${VX_RESULTS_DIR}, from which scripts/test counts the cases.
#   On the cross targets ctest runs it through CMAKE_CROSSCOMPILING_EMULATOR (qemu-i386, Wine).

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

function(vx_add_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/support/gtest_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} ${VX_GTEST_LIBS} vx_config)
  if(VX_RUN_TESTS)
    set(report ${VX_RESULTS_DIR}/${name}.xml)
    if(WIN32)
      set(report "Z:${report}")  # Wine's drive for the Linux root
    endif()
    add_test(NAME ${name} COMMAND ${name} --gtest_output=xml:${report})
  endif()
endfunction()
