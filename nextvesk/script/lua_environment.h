#pragma once
// The module's Lua 5.2 environment: the one state, the script API published in it, and the run of
// "config\init.lua" that fills the settings record.
#include <string>

#include "nextvesk/options/balance_settings.h"

struct lua_State;

namespace nextvesk {

// A new state with the whole script API in its order: the pattern metatables, the memory
// functions, Character, the standard libraries, the configuration functions.
lua_State* new_script_state();

// Loads the file (text or precompiled) by its Windows path, as a chunk named after it. False with
// the error message on the stack when it cannot be read or does not compile.
bool load_script_file(lua_State* L, const std::string& path);

// The error value on the top of the stack as text: strings and numbers convert, anything else
// gives an empty text.
std::string error_text(lua_State* L);

// Runs the script at path in a new state kept for the process, then fills the record. Returns only
// when the script ran: a load or run error shows the "Error" box and ends the process (-1).
void run_init_script(const std::string& path, BalanceSettings& settings);

}  // namespace nextvesk
