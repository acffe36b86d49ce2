/*
 * Keeps the generator functions of script_state in a map from name to registry reference, and runs
 * them on pattern data. Both the script calls and the file export end in register_generator. A
 * registration with an id first passes ignored_registration and afterwards binds the id through
 * register_id_or_warn. run_generator passes the data as a handle that is live only during the
 * call. Every path restores the stack top it found, and a Lua error ends the process through
 * fatal_script_error.
 */
#include "nextvesk/script/pattern_generators.h"

#include <lua.hpp>

#include <cstdio>

#include "nextvesk/pattern/character_names.h"
#include "nextvesk/script/lua_arguments.h"
#include "nextvesk/script/lua_environment.h"
#include "nextvesk/script/pattern_lua.h"
#include "script_watch/script_watch.h"

namespace nextvesk {

namespace {

// A registration whose id cannot be given fails only later, when the character's pattern file is
// opened: say so now, while it is clear which registration caused it.
void register_id_or_warn(const std::string& name, int32_t id) {
    // No warning is printed when the id was registered now, or when the name already had an id.
    if (register_character_id(name, id) || find_character_id(name) >= 0) return;
    // The id's current owner only fills in the message; an id with no owner shows an empty name.
    const auto owner = character_names().find(id);
    std::printf("[warning] pattern generator \"%s\": id %d belongs to \"%s\"; \"%s\" has no id, so opening its "
                "pattern file will fail\n",
                name.c_str(), id, owner != character_names().end() ? owner->second.c_str() : "", name.c_str());
    std::fflush(stdout);
}

// Reserved names and host ids are never taken over by a registration with an id.
bool ignored_registration(const std::string& name, int32_t id) {
    return is_protected_name(name) || id < kFirstAddedCharacterId;
}

void say(const char* format, const char* name, int32_t id) {
    std::printf(format, name, id);
    std::fflush(stdout);
}

}  // namespace

std::map<std::string, int>& generator_registry() {
    static std::map<std::string, int> registry;
    return registry;
}

void register_generator(const std::string& name, int reference) { generator_registry()[name] = reference; }

bool has_generator(const std::string& name) { return generator_registry().count(name) != 0; }

int lua_register_pattern_generator(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    luaL_checktype(L, 2, LUA_TFUNCTION);
    lua_pushvalue(L, 2);
    // luaL_ref pops the copy pushed above and returns its reference, which keeps the function
    // alive in the registry.
    register_generator(name, luaL_ref(L, LUA_REGISTRYINDEX));
    return 0;
}

int lua_register_pattern_generator_with_id(lua_State* L) {
    const std::string name = luaL_checkstring(L, 1);
    const int32_t id = check_i32(L, 2);
    if (ignored_registration(name, id)) return 0;  // the function is not even looked at
    luaL_checktype(L, 3, LUA_TFUNCTION);
    lua_pushvalue(L, 3);
    register_generator(name, luaL_ref(L, LUA_REGISTRYINDEX));
    register_id_or_warn(name, id);
    return 0;
}

void register_generator_file(const char* name, int32_t id, const char* lua_path) {
    lua_State* L = script_state;
    if (L == nullptr) {
        say("[error] register_pattern_generator_with_id(\"%s\", %d): NextVesk is not initialized; nothing is "
            "registered\n",
            name ? name : "", id);
        return;
    }
    if (name == nullptr || lua_path == nullptr) {
        say("[error] register_pattern_generator_with_id(\"%s\", %d): no name or no file; nothing is registered\n",
            name ? name : "", id);
        return;
    }
    const int top = lua_gettop(L);
    // The file runs whether or not its registration counts.
    bool ran = false;
    {
        kr::ScriptWatch watch(L);
        // With LUA_MULTRET every value the file returns stays on the stack above top; only the
        // first is used below.
        ran = load_script_file(L, lua_path) && lua_pcall(L, 0, LUA_MULTRET, 0) == LUA_OK;
    }
    if (ignored_registration(name, id)) {
        lua_settop(L, top);
        return;
    }
    if (!ran) {
        // The message is copied into a std::string before lua_settop pops the error value.
        const std::string text = error_text(L);
        lua_settop(L, top);
        fatal_script_error(text.c_str());
    }
    const int first = top + 1;
    // A file that returns nothing leaves no value at first, so the message reads "got no value".
    if (lua_type(L, first) != LUA_TFUNCTION) {
        // The script language's own wording for a value that should have been a function.
        const std::string text = std::string(lua_path) + ": function expected, got " + luaL_typename(L, first);
        lua_settop(L, top);
        fatal_script_error(text.c_str());
    }
    lua_pushvalue(L, first);
    register_generator(name, luaL_ref(L, LUA_REGISTRYINDEX));
    register_id_or_warn(name, id);
    lua_settop(L, top);
}

bool run_generator(const std::string& name, Pattern_Tools::PatternData& data) {
    auto it = generator_registry().find(name);
    // A name with no generator leaves data unchanged and still counts as success.
    if (it == generator_registry().end()) return true;
    lua_State* L = script_state;
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, it->second);
    int status;
    {
        // The handle pushes the data userdata as the call's single argument. When this scope
        // closes the handle stops being live, so a copy the script kept raises an error on use.
        ScopedPatternDataHandle handle(L, data);
        kr::ScriptWatch watch(L);
        status = lua_pcall(L, 1, 0, 0);
    }
    if (status != LUA_OK) {
        const std::string text = error_text(L);
        lua_settop(L, top);
        fatal_script_error(text.c_str());
    }
    lua_settop(L, top);
    return true;
}

}  // namespace nextvesk
