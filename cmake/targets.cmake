# kr_code_library: code shared by the libraries, a static archive (on windows a DLL takes only the
# objects it uses, so the libraries that do not detour never need Zydis). kr_mod_library: one of the
# four shipped libraries, with its file name as the game's mod folder holds it; on windows a linked
# DLL, or compiled objects only where the build cannot link it (without the source packages of the
# libraries it links).

function(kr_code_library name)
  cmake_parse_arguments(A "" "" "SOURCES;LINUX_SOURCES;LINK" ${ARGN})
  set(_sources ${A_SOURCES})
  if(KR_BUILD STREQUAL "linux-i386")
    list(APPEND _sources ${A_LINUX_SOURCES})
  endif()
  add_library(${name} STATIC ${_sources})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(A_LINK)
    target_link_libraries(${name} PUBLIC ${A_LINK})
  endif()
endfunction()

function(kr_mod_library name)
  cmake_parse_arguments(A "" "FILE_NAME" "SOURCES;LINK" ${ARGN})
  string(REGEX MATCH "\\.[^.]+$" _suffix "${A_FILE_NAME}")
  string(REGEX REPLACE "\\.[^.]+$" "" _base "${A_FILE_NAME}")
  if(KR_BUILD STREQUAL "linux-i386")
    add_library(${name} SHARED ${A_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME "${_base}" SUFFIX "${_suffix}"
      LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/mods
      CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
    # The same sources as a static library, so tests reach the internals the shipped file hides.
    add_library(${name}_code STATIC ${A_SOURCES})
    target_include_directories(${name}_code PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name}_code PUBLIC ${A_LINK})
    # Test seams (controls a test sets inside the library) exist in these only, never in the shipped file.
    target_compile_definitions(${name}_code PUBLIC KR_TEST_SEAMS)
  elseif(KR_WINDOWS_LINK)
    add_library(${name} SHARED ${A_SOURCES})
    set_target_properties(${name} PROPERTIES PREFIX "" OUTPUT_NAME "${_base}" SUFFIX "${_suffix}"
      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/mods)
    # One file per mod: the C++ runtime, libgcc and the thread library are linked in, so the DLL
    # imports nothing but system DLLs. Only the names marked for export are exported.
    target_link_options(${name} PRIVATE -static -Wl,--exclude-all-symbols)
  else()
    add_library(${name} OBJECT ${A_SOURCES})
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  if(A_LINK)
    target_link_libraries(${name} PRIVATE ${A_LINK})
  endif()
endfunction()
