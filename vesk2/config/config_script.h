#pragma once
// The configuration script ".\config\vesk2.lua": run once during start-up in a Lua 5.3 state that
// lives only for the run. Any failure is shown in a message box and start-up goes on with what
// the script stored before it.
#include <lua.hpp>

#include <string>

namespace vesk2 {

void run_config(const std::wstring& path);

// A state as run_config makes it: base and package libraries, the thirteen functions, and a
// panic function that turns an unprotected error into a std::runtime_error
// ("lua: error: " + message).
lua_State* new_config_state();

// Loads the file at the wide path as luaL_loadfilex does in mode "bt" (a first line starting
// with '#' skipped, a UTF-8 byte order mark skipped). Pushes the chunk, or the error message.
int load_config_file(lua_State* L, const std::wstring& path);

// "lua: error: " and the error value at the top of the stack.
std::string config_error_text(lua_State* L);

}  // namespace vesk2
