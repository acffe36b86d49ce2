# kr_code_library: code shared by the libraries (a static archive on linux, compiled objects for the
# windows check). kr_mod_library: one of the four shipped libraries, with its file name as the game's
# mod folder holds it.

function(kr_code_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINUX_SOURCES;LINK" ${ARGN})
  if(KR_BUILD STREQUAL "linux-i386")
    add_library(${name} STATIC ${A_SOURCES} ${A_LINUX_SOURCES})
  else()
    add_library(${name} OBJECT ${A_SOURCES})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_LINK)
    target_link_libraries(${name} PUBLIC ${A_LINK})
  endif()
endfunction()

function(kr_mod_library name)
  cmake_parse_arguments(A "" "FILE_NAME" "SOURCES;LINK" ${ARGN})
  if(KR_BUILD STREQUAL "linux-i386")
    add_library(${name} SHARED ${A_SOURCES})
    string(REGEX MATCH "\\.[^.]+$" _suffix "${A_FILE_NAME}")
    string(REGEX REPLACE "\\.[^.]+$" "" _base "${A_FILE_NAME}")
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME "${_base}" SUFFIX "${_suffix}"
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/mods
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    # The same sources as a static library, so tests reach the internals the shipped file hides.
    add_library(${name}_code STATIC ${A_SOURCES})
    target_include_directories(${name}_code PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_code PUBLIC ${A_LINK})
  else()
    add_library(${name} OBJECT ${A_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(A_LINK)
    target_link_libraries(${name} PRIVATE ${A_LINK})
  endif()
endfunction()
