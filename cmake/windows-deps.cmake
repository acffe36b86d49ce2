# Lua 5.2, Lua 5.3, asmjit and Zydis for mingw, as static libraries compiled from Debian's source
# packages of the same versions as the installed i386 packages. scripts/install-deps.sh unpacks them
# into KR_DEPS_SOURCE_DIR; the sources stay in the build folder. Zydis needs Zycore's headers only
# (its sources call none of Zycore's functions), which KR_ZYCORE_INCLUDE holds.
# Sets KR_WINDOWS_LINK: ON when all four are there and the DLLs can be linked.

get_filename_component(_default_deps_src "${CMAKE_BINARY_DIR}/../deps-src" ABSOLUTE)
set(KR_DEPS_SOURCE_DIR "${_default_deps_src}" CACHE PATH
    "source packages of Lua 5.2, Lua 5.3, asmjit and Zydis, unpacked by scripts/install-deps.sh")

set(_lua52_src ${KR_DEPS_SOURCE_DIR}/lua5.2/src)
set(_lua53_src ${KR_DEPS_SOURCE_DIR}/lua5.3/src)
set(_asmjit_src ${KR_DEPS_SOURCE_DIR}/asmjit/src)
set(_zydis_src ${KR_DEPS_SOURCE_DIR}/zydis)
set(_missing "")
foreach(_marker ${_lua52_src}/lapi.c ${_lua53_src}/lapi.c ${_asmjit_src}/asmjit/core.h ${_zydis_src}/src/Decoder.c)
  if(NOT EXISTS ${_marker})
    list(APPEND _missing ${_marker})
  endif()
endforeach()
if(_missing)
  list(JOIN _missing ", " _missing)
  message(WARNING "Source packages not found in ${KR_DEPS_SOURCE_DIR} (no ${_missing}): the libraries "
                  "are only compiled. Run scripts/install-deps.sh <build folder>.")
  # The build configures itself again once the install script has unpacked them.
  get_filename_component(_deps_parent "${KR_DEPS_SOURCE_DIR}" DIRECTORY)
  foreach(_watched ${_deps_parent} ${KR_DEPS_SOURCE_DIR})
    if(IS_DIRECTORY ${_watched})
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${_watched})
    endif()
  endforeach()
  set(KR_WINDOWS_LINK OFF)
  return()
endif()
set(KR_WINDOWS_LINK ON)

# Outside code: its warnings are not ours to fix, and its headers are searched as system headers.
function(kr_package_library name)
  cmake_parse_arguments(A "" "" "SOURCES;INCLUDE" ${ARGN})
  add_library(${name} STATIC ${A_SOURCES})
  target_include_directories(${name} SYSTEM PUBLIC ${A_INCLUDE})
  target_compile_options(${name} PRIVATE -w)
endfunction()

# Lua compiled as C++, as the linux build's library is: an error unwinds through our frames as an
# exception instead of longjmp-ing over their destructors. The interpreter and compiler programs are
# left out; the definitions after the folder are the Debian build's.
function(kr_lua_library name src)
  file(GLOB _sources ${src}/*.c)
  list(REMOVE_ITEM _sources ${src}/lua.c ${src}/luac.c)
  set_source_files_properties(${_sources} PROPERTIES LANGUAGE CXX)
  kr_package_library(${name} SOURCES ${_sources} INCLUDE ${src})
  target_compile_definitions(${name} PRIVATE ${ARGN})
endfunction()

kr_lua_library(kr_lua52_static ${_lua52_src} LUA_COMPAT_ALL)
kr_lua_library(kr_lua53_static ${_lua53_src} LUA_COMPAT_5_2)

# The x86 back end and the core only: the libraries assemble with x86::Assembler and run code from
# JitRuntime, never through the builder or the compiler.
file(GLOB _asmjit_sources ${_asmjit_src}/asmjit/core/*.cpp ${_asmjit_src}/asmjit/x86/*.cpp)
kr_package_library(kr_asmjit_static SOURCES ${_asmjit_sources} INCLUDE ${_asmjit_src})
target_compile_definitions(kr_asmjit_static PUBLIC ASMJIT_STATIC ASMJIT_NO_FOREIGN ASMJIT_NO_BUILDER ASMJIT_NO_COMPILER)

# Every source of src/, as the package's own CMakeLists builds them with its default features (the
# Debian build turns none off): C11, _CRT_SECURE_NO_WARNINGS, src/ as a private include folder, and
# for a static library ZYDIS_STATIC_BUILD, here with ZYCORE_STATIC_BUILD so that Zycore's headers
# declare nothing as imported from a DLL either.
file(GLOB _zydis_sources ${_zydis_src}/src/*.c)
kr_package_library(kr_zydis_static SOURCES ${_zydis_sources} INCLUDE ${_zydis_src}/include ${KR_ZYCORE_INCLUDE})
target_include_directories(kr_zydis_static PRIVATE ${_zydis_src}/src)
set_target_properties(kr_zydis_static PROPERTIES C_STANDARD 11)
target_compile_definitions(kr_zydis_static PUBLIC ZYDIS_STATIC_BUILD ZYCORE_STATIC_BUILD PRIVATE _CRT_SECURE_NO_WARNINGS)
