# vx_add_version_resource(<target> FILE_DESCRIPTION <text> ORIGINAL_FILENAME <name>)
#   (also callable as vx_add_version_resource(<target> <description> <file name>))
#   On Windows, gives <target> a version resource whose "FileVersion" is VX_FILE_VERSION_TEXT
#   of the generated vx_version.h, the one place that names the product's version. The resource
#   is compiled by windres into an object file, so no RC language needs to be enabled. Does
#   nothing in the native builds.
include_guard(GLOBAL)

# vx_add_resource_object(<target> <rc file> [INCLUDE <dir>] [DEPENDS <files...>])
#   Compiles a resource script with windres into an object file linked into <target>.
function(vx_add_resource_object target rc)
  cmake_parse_arguments(ARG "" "INCLUDE" "DEPENDS" ${ARGN})
  get_filename_component(name ${rc} NAME)
  set(obj ${CMAKE_CURRENT_BINARY_DIR}/${name}.obj)
  if(CMAKE_RC_COMPILER)
    set(windres ${CMAKE_RC_COMPILER})
  else()
    string(REGEX REPLACE "g\\+\\+(-posix|-win32)?$" "windres" windres "${CMAKE_CXX_COMPILER}")
  endif()
  if(NOT ARG_INCLUDE)
    get_filename_component(ARG_INCLUDE ${rc} DIRECTORY)
  endif()
  add_custom_command(
    OUTPUT ${obj}
    COMMAND ${windres} -O coff -I ${ARG_INCLUDE} -i ${rc} -o ${obj}
    DEPENDS ${rc} ${ARG_DEPENDS}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    COMMENT "Resources ${name} of ${target}"
    VERBATIM)
  set_source_files_properties(${obj} PROPERTIES EXTERNAL_OBJECT TRUE GENERATED TRUE)
  target_sources(${target} PRIVATE ${obj})
endfunction()

function(vx_add_version_resource target)
  cmake_parse_arguments(ARG "" "FILE_DESCRIPTION;ORIGINAL_FILENAME" "" ${ARGN})
  if(NOT ARG_FILE_DESCRIPTION AND ARGC GREATER 1)
    set(ARG_FILE_DESCRIPTION "${ARGV1}")
  endif()
  if(NOT ARG_ORIGINAL_FILENAME AND ARGC GREATER 2)
    set(ARG_ORIGINAL_FILENAME "${ARGV2}")
  endif()
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "SHARED_LIBRARY" OR type STREQUAL "MODULE_LIBRARY")
    set(VX_RC_FILETYPE "0x2L")  # VFT_DLL
  else()
    set(VX_RC_FILETYPE "0x1L")  # VFT_APP
  endif()
  set(VX_RC_FILE_DESCRIPTION "${ARG_FILE_DESCRIPTION}")
  set(VX_RC_ORIGINAL_FILENAME "${ARG_ORIGINAL_FILENAME}")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  vx_add_resource_object(${target} ${rc} INCLUDE ${CMAKE_BINARY_DIR}/generated
                         DEPENDS ${CMAKE_BINARY_DIR}/generated/vx_version.h)
endfunction()
