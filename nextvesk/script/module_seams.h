#pragma once
// What start-up needs from the parts of the module that are built separately: the pattern-data
// binding (its metatables and the script state it keeps) and the balance installer. The
// definitions in module_seams.cpp stand in until those parts land; each then takes over its
// declaration here and its definition there is deleted.
struct lua_State;

namespace nextvesk {

// The module's one Lua state, kept for the pattern generators that run later; never closed.
extern lua_State* script_state;
// Keeps the state as script_state and creates the PatternData and Sequence metatables.
void register_pattern_metatables(lua_State* state);

// Writes every balance hook the settings enable; run once, by the archive hook.
void install_balance_patches();

}  // namespace nextvesk
