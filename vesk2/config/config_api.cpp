// Each function converts its arguments first (a bad argument raises a Lua error before any work),
// then does its work through lua_args::guarded, then pushes its result.
#include "vesk2/config/config_api.h"

#include <optional>

#include "vesk2/config/debug_console.h"
#include "vesk2/config/lua_args.h"
#include "vesk2/config/mod_paths.h"
#include "vesk2/roster/deck_order.h"
#include "vesk2/roster/default_decks.h"
#include "vesk2/roster/roster.h"
#include "vesk2/roster/select_order.h"
#include "vesk2/version.h"

namespace vesk2 {

namespace {

namespace args = lua_args;

// args::flag treats only false and nil as off. A number such as 0 is true in Lua, so
// set_debug_mode(0) turns debug mode on.
int l_set_debug_mode(lua_State* L) {
    bool on = args::flag(L, 1);
    // guarded leaves an exception's text on the stack, and lua_error raises it. lua_error does not
    // return, so the return statement only satisfies the signature.
    if (!args::guarded(L, [&] { set_debug_mode(on); })) return lua_error(L);
    return 0;
}

int l_set_language(lua_State* L) {
    std::string text = args::text(L, 1);
    if (!args::guarded(L, [&] { set_language(text); })) return lua_error(L);
    return 0;
}

int l_set_version(lua_State* L) {
    std::string text = args::text(L, 1);
    // Absent, nil or true keep the title suffix; false and every other value remove it.
    bool keep = lua_isnoneornil(L, 2) || (lua_type(L, 2) == LUA_TBOOLEAN && lua_toboolean(L, 2));
    if (!args::guarded(L, [&] { set_version(text, keep ? TitleSuffix::keep : TitleSuffix::remove); })) return lua_error(L);
    return 0;
}

int l_set_nextvesk_path(lua_State* L) {
    std::string text = args::text(L, 1);
    bool found = false;
    // found stays false if the body throws. The error path returns before the boolean is pushed.
    if (!args::guarded(L, [&] { found = set_nextvesk_path(text); })) return lua_error(L);
    lua_pushboolean(L, found);
    return 1;
}

int l_set_characters_dir(lua_State* L) {
    std::string text = args::text(L, 1);
    if (!args::guarded(L, [&] { set_characters_dir(text); })) return lua_error(L);
    return 0;
}

int l_append_dat(lua_State* L) {
    std::string text = args::text(L, 1);
    bool found = false;
    if (!args::guarded(L, [&] { found = append_dat(text); })) return lua_error(L);
    lua_pushboolean(L, found);
    return 1;
}

// Only a value that is actually a string gives a result, keeping embedded zero bytes through its
// length. A number or any other type gives nullopt, unlike args::text, which accepts numbers.
std::optional<std::string> optional_string(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TSTRING) return std::nullopt;
    size_t length = 0;
    const char* p = lua_tolstring(L, index, &length);
    return std::string(p, length);
}

int l_add_character(lua_State* L) {
    Character id = args::id(L, 1);
    std::string name = args::text(L, 2);
    int32_t base_id = args::id(L, 3);
    // Arguments 4 to 7 are each optional. A missing one, or one that is not a string, becomes
    // nullopt rather than a script error.
    AddedFiles files{optional_string(L, 4), optional_string(L, 5), optional_string(L, 6), optional_string(L, 7)};
    Character added = 0;
    if (!args::guarded(L, [&] { added = add_character(id, name, base_id, files); })) return lua_error(L);
    lua_pushinteger(L, added);
    return 1;
}

int l_set_default_deck(lua_State* L) {
    Character id = args::id(L, 1);
    int32_t deck_id = args::integer(L, 2);
    std::vector<int32_t> cards = args::list(L, 3, &args::integer);
    bool stored = false;
    if (!args::guarded(L, [&] {
            stored = set_default_deck_ids(id, deck_id, cards);
        }))
        return lua_error(L);
    // A deck that could not be stored is not a Lua error: the call returns false. The script's
    // location is printed under the deck error so the user can find the call.
    if (!stored) {
        // The deck error names the deck; the script line that asked for it follows.
        luaL_where(L, 1);
        std::string where = lua_tostring(L, -1);
        lua_pop(L, 1);
        while (!where.empty() && (where.back() == ' ' || where.back() == ':')) where.pop_back();
        // console_print ignores debug mode, so the location appears whenever a console is open.
        console_print("  in %s\n", where.empty() ? "config\\vesk2.lua" : where.c_str());
    }
    lua_pushboolean(L, stored);
    return 1;
}

int l_set_patch_file(lua_State* L) {
    Character id = args::id(L, 1);
    std::string path = args::text(L, 2);
    bool found = false;
    if (!args::guarded(L, [&] { found = set_patch_file(id, path); })) return lua_error(L);
    lua_pushboolean(L, found);
    return 1;
}

int l_set_dat_file(lua_State* L) {
    Character id = args::id(L, 1);
    std::string path = args::text(L, 2);
    bool found = false;
    if (!args::guarded(L, [&] { found = set_dat_file(id, path); })) return lua_error(L);
    lua_pushboolean(L, found);
    return 1;
}

int l_set_changelog(lua_State* L) {
    Character id = args::id(L, 1);
    std::vector<std::string> texts;
    // Each argument after the id gives one entry, so positions are kept. A nil or table at
    // argument 3 becomes an empty string instead of shifting the later texts forward. Numbers
    // become their text.
    for (int i = 2, top = lua_gettop(L); i <= top; ++i) {
        int type = lua_type(L, i);
        if (type == LUA_TSTRING || type == LUA_TNUMBER) {
            size_t length = 0;
            const char* p = lua_tolstring(L, i, &length);
            texts.emplace_back(p, length);
        } else {
            texts.emplace_back();
        }
    }
    if (!args::guarded(L, [&] { set_changelog(id, texts); })) return lua_error(L);
    return 0;
}

int l_set_select_order(lua_State* L) {
    // Every entry must be a number or a numeric string: list reports a non-number at entry n
    // against argument 1.
    std::vector<int32_t> ids = args::list(L, 1, &args::id);
    if (!args::guarded(L, [&] { set_select_order(ids); })) return lua_error(L);
    return 0;
}

int l_set_deck_order(lua_State* L) {
    std::vector<int32_t> ids = args::list(L, 1, &args::id);
    if (!args::guarded(L, [&] { set_deck_order(ids); })) return lua_error(L);
    return 0;
}

struct Function {
    const char* name;
    lua_CFunction function;
};

// The thirteen name and function pairs. register_config_functions sets them as globals in this
// order.
constexpr Function kFunctions[] = {
    {"set_debug_mode", l_set_debug_mode},     {"set_language", l_set_language},
    {"set_version", l_set_version},           {"set_nextvesk_path", l_set_nextvesk_path},
    {"set_characters_dir", l_set_characters_dir}, {"append_dat", l_append_dat},
    {"add_character", l_add_character},       {"set_default_deck", l_set_default_deck},
    {"set_patch_file", l_set_patch_file},     {"set_dat_file", l_set_dat_file},
    {"set_changelog", l_set_changelog},       {"set_select_order", l_set_select_order},
    {"set_deck_order", l_set_deck_order},
};

}  // namespace

void register_config_functions(lua_State* L) {
    // lua_setglobal replaces any existing global of the same name.
    for (const Function& f : kFunctions) {
        lua_pushcfunction(L, f.function);
        lua_setglobal(L, f.name);
    }
}

}  // namespace vesk2
