#pragma once
// The "Character" metatable: a named metatable whose __index is itself, with one method.
struct lua_State;

namespace nextvesk {

inline constexpr const char* kCharacterMetatable = "Character";

// Registers the metatable and publishes it as the global Character.
void publish_character_metatable(lua_State* L);

}  // namespace nextvesk
