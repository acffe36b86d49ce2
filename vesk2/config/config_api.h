#pragma once
// The thirteen global functions the configuration script calls.
#include <lua.hpp>

namespace vesk2 {

// Registers the functions as globals of `L`, in their fixed order.
void register_config_functions(lua_State* L);

}  // namespace vesk2
