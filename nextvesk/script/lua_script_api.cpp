/*
 * Publishes the script's configuration functions as Lua globals. Each function first checks its
 * arguments with the Lua auxiliary library, so a bad argument becomes an ordinary script error. It
 * then runs its C++ work through guarded, which turns a thrown std::exception into the plain
 * script error "not enough memory". set_config_option picks the store by the value's type, and the
 * two archive functions resolve the path before adding or removing it.
 */
#include "nextvesk/script/lua_script_api.h"

#include <lua.hpp>

#include <exception>
#include <string>

#include "nextvesk/extra_archives.h"
#include "nextvesk/script/lua_arguments.h"
#include "nextvesk/script/pattern_generators.h"
#include "nextvesk/module_paths.h"
#include "nextvesk/options/option_store.h"
#include "platform/win.h"

namespace nextvesk {

namespace {

// Runs C++ work that may throw (allocation) so that the failure becomes a script error instead of
// an exception the script language does not know.
template <class F>
void guarded(lua_State* L, F&& work) {
    // The error is raised only after the try block has ended, so the catch handler is no longer
    // active when raise_plain_error runs.
    const char* failure = nullptr;
    try {
        work();
    } catch (const std::exception&) {
        failure = "not enough memory";
    }
    if (failure) raise_plain_error(L, failure);
}

int set_config_option(lua_State* L) {
    const char* key = luaL_checkstring(L, 1);  // a number key is taken as its text
    luaL_checkany(L, 2);
    guarded(L, [&] {
        switch (lua_type(L, 2)) {
        case LUA_TNUMBER:
            store_number_option(key, lua_tonumber(L, 2));
            break;
        case LUA_TBOOLEAN:
            store_bool_option(key, lua_toboolean(L, 2) != 0);
            break;
        case LUA_TSTRING: {
            // A string that reads as a number is stored as that number: "12" becomes 12, while
            // "12a" is kept as text.
            int is_number = 0;
            lua_Number number = lua_tonumberx(L, 2, &is_number);
            if (is_number) {
                store_number_option(key, number);
            } else {
                // The length comes from Lua, so text with embedded zero bytes is stored whole.
                size_t length = 0;
                const char* text = lua_tolstring(L, 2, &length);
                store_text_option(key, std::string_view(text, length));
            }
            break;
        }
        default:
            break;  // nil, tables, functions ...: nothing is stored
        }
    });
    return 0;
}

int append_dat_file(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    guarded(L, [&] { append_dat_path(resolve_mod_path(path)); });
    return 0;
}

int remove_dat_file(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    guarded(L, [&] { remove_dat_path(resolve_mod_path(path)); });
    return 0;
}

int show_message_box(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    MessageBoxA(nullptr, text, "Lua Script", MB_OK);
    return 0;
}

struct Function {
    const char* name;
    lua_CFunction function;
};

constexpr Function kScriptFunctions[] = {
    {"set_config_option", set_config_option},
    {"append_dat_file", append_dat_file},
    {"remove_dat_file", remove_dat_file},
    {"register_pattern_generator", lua_register_pattern_generator},
    {"register_pattern_generator_with_id", lua_register_pattern_generator_with_id},
    {"show_message_box", show_message_box},
};

}  // namespace

void publish_script_functions(lua_State* L) {
    // Globals are set in table order, and any existing global of the same name is replaced.
    for (const Function& f : kScriptFunctions) {
        lua_pushcfunction(L, f.function);
        lua_setglobal(L, f.name);
    }
}

}  // namespace nextvesk
