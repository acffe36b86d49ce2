#include "nextvesk/script/character_metatable.h"

#include <lua.hpp>

namespace nextvesk {

namespace {

// Only a full userdata carrying the metatable passes; nothing in the module makes one yet.
int get_position_x(lua_State* L) {
    luaL_checkudata(L, 1, kCharacterMetatable);
    lua_pushnumber(L, 1.0);
    return 1;
}

}  // namespace

void publish_character_metatable(lua_State* L) {
    luaL_newmetatable(L, kCharacterMetatable);
    lua_pushvalue(L, -1);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, get_position_x);
    lua_setfield(L, -2, "get_position_x");
    lua_setglobal(L, "Character");
}

}  // namespace nextvesk
