#pragma once
// Argument helpers of the script API over the plain Lua C API.
#include <lua.hpp>

#include <cstdint>

#include "nextvesk/options/option_numbers.h"

namespace nextvesk {

// A number argument as the script language converts it to a 32-bit integer (the standard
// argument error when it is not a number).
inline int32_t check_i32(lua_State* L, int index) { return lua_number_to_i32(luaL_checknumber(L, index)); }

inline uintptr_t check_address(lua_State* L, int index) {
    return static_cast<uintptr_t>(static_cast<uint32_t>(check_i32(L, index)));
}

// Raises a script error whose value is exactly the text: no position in front.
[[noreturn]] inline void raise_plain_error(lua_State* L, const char* text) {
    lua_pushstring(L, text);
    lua_error(L);
    __builtin_unreachable();
}

}  // namespace nextvesk
