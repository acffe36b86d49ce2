# Lua 5.2 and asmjit for mingw, as static libraries compiled from Debian's source packages of the
# same versions as the installed i386 packages. scripts/install-deps.sh unpacks them into
# KR_DEPS_SOURCE_DIR; the sources stay in the build folder.
# Sets KR_WINDOWS_LINK: ON when both are there and the DLLs can be linked.

get_filename_component(_default_deps_src "${CMAKE_BINARY_DIR}/../deps-src" ABSOLUTE)
set(KR_DEPS_SOURCE_DIR "${_default_deps_src}" CACHE PATH
    "source packages of Lua 5.2 and asmjit, unpacked by scripts/install-deps.sh")

set(_lua_src ${KR_DEPS_SOURCE_DIR}/lua5.2/src)
set(_asmjit_src ${KR_DEPS_SOURCE_DIR}/asmjit/src)
if(NOT EXISTS ${_lua_src}/lapi.c OR NOT EXISTS ${_asmjit_src}/asmjit/core.h)
  message(WARNING "Lua and asmjit sources not found in ${KR_DEPS_SOURCE_DIR}: the libraries are only "
                  "compiled. Run scripts/install-deps.sh <build folder>.")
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

# Lua compiled as C++, as the linux build's library is: an error unwinds through our frames as an
# exception instead of longjmp-ing over their destructors. The interpreter and compiler programs are
# left out; the flags are the Debian build's.
file(GLOB _lua_sources ${_lua_src}/*.c)
list(REMOVE_ITEM _lua_sources ${_lua_src}/lua.c ${_lua_src}/luac.c)
set_source_files_properties(${_lua_sources} PROPERTIES LANGUAGE CXX)
add_library(kr_lua52_static STATIC ${_lua_sources})
target_compile_definitions(kr_lua52_static PRIVATE LUA_COMPAT_ALL)
target_include_directories(kr_lua52_static SYSTEM PUBLIC ${_lua_src})
# Outside code: its warnings are not ours to fix.
target_compile_options(kr_lua52_static PRIVATE -w)

# The x86 back end and the core only: the libraries assemble with x86::Assembler and run code from
# JitRuntime, never through the builder or the compiler.
file(GLOB _asmjit_sources ${_asmjit_src}/asmjit/core/*.cpp ${_asmjit_src}/asmjit/x86/*.cpp)
add_library(kr_asmjit_static STATIC ${_asmjit_sources})
target_compile_definitions(kr_asmjit_static PUBLIC ASMJIT_STATIC ASMJIT_NO_FOREIGN ASMJIT_NO_BUILDER ASMJIT_NO_COMPILER)
target_include_directories(kr_asmjit_static SYSTEM PUBLIC ${_asmjit_src})
target_compile_options(kr_asmjit_static PRIVATE -w)
