#pragma once
// Pattern generators: Lua functions registered under a character name, run on that character's
// pattern data when the host opens its pattern file.
#include <cstdint>
#include <map>
#include <string>

#include "nextvesk/pattern/pattern_data.h"

struct lua_State;

namespace nextvesk {

// name -> registry reference of the generator function in script_state. Registering a name again
// replaces its reference.
std::map<std::string, int>& generator_registry();
void register_generator(const std::string& name, int reference);
bool has_generator(const std::string& name);

// The two script functions (published with the configuration functions).
int lua_register_pattern_generator(lua_State* L);
int lua_register_pattern_generator_with_id(lua_State* L);

// The body of the export register_pattern_generator_with_id: runs the file at lua_path in
// script_state and, unless the name is protected or the id a host id, registers the function it
// returns under name together with the name's id. A file that fails, or returns no function,
// ends the process through fatal_script_error. Before the module's start-up there is no state:
// nothing happens and the console says so.
void register_generator_file(const char* name, int32_t id, const char* lua_path);

// Runs the generator registered under name on data (true, nothing changed, when there is none).
// A Lua error ends the process through fatal_script_error.
bool run_generator(const std::string& name, Pattern_Tools::PatternData& data);

}  // namespace nextvesk
