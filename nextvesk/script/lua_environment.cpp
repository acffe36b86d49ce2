#include "nextvesk/script/lua_environment.h"

#include <lua.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "nextvesk/script/character_metatable.h"
#include "nextvesk/script/lua_memory_api.h"
#include "nextvesk/script/lua_script_api.h"
#include "nextvesk/script/pattern_lua.h"
#include "nextvesk/options/settings_readers.h"
#include "platform/file_access.h"
#include "platform/win.h"
#include "script_watch/script_watch.h"

namespace nextvesk {

std::string error_text(lua_State* L) {
    int type = lua_type(L, -1);
    if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::string();
    size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    return std::string(text, length);
}

namespace {

// What the file loader of the script language skips before the chunk: a UTF-8 byte-order mark,
// and a first line starting with '#'. Before text its line break stays, so line numbers hold; a
// precompiled chunk starts right after it.
size_t chunk_start(const std::string& bytes) {
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (at < bytes.size() && bytes[at] == '#') {
        size_t newline = bytes.find('\n', at);
        at = newline == std::string::npos ? bytes.size() : newline;
        if (at + 1 < bytes.size() && bytes[at + 1] == LUA_SIGNATURE[0]) ++at;
    }
    return at;
}

// The file loader's own message: what failed, the file's name and the system's reason.
bool file_error(lua_State* L, const char* what, const std::string& path, int error) {
    lua_pushfstring(L, "cannot %s %s: %s", what, path.c_str(), std::strerror(error));
    return false;
}

}  // namespace

lua_State* new_script_state() {
    lua_State* L = luaL_newstate();
    if (L == nullptr) fatal_script_error("not enough memory for the Lua state");
    register_pattern_metatables(L);
    publish_memory_functions(L);
    publish_character_metatable(L);
    luaL_openlibs(L);
    publish_script_functions(L);
    return L;
}

bool load_script_file(lua_State* L, const std::string& path) {
    std::FILE* file = kr::platform::open_file(kr::platform::ansi_to_wide(path), "rb");
    if (file == nullptr) return file_error(L, "open", path, errno);
    std::string bytes;
    char block[4096];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) bytes.append(block, got);
    int read_error = std::ferror(file) ? (errno != 0 ? errno : EIO) : 0;
    std::fclose(file);
    if (read_error != 0) return file_error(L, "read", path, read_error);
    size_t start = chunk_start(bytes);
    std::string name = "@" + path;
    return luaL_loadbufferx(L, bytes.data() + start, bytes.size() - start, name.c_str(), nullptr) == LUA_OK;
}

void run_init_script(const std::string& path, BalanceSettings& settings) {
    lua_State* L = new_script_state();
    {
        kr::ScriptWatch watch(L);
        if (!load_script_file(L, path) || lua_pcall(L, 0, 0, 0) != LUA_OK) fatal_script_error(error_text(L).c_str());
    }
    fill_balance_settings(settings);
}

}  // namespace nextvesk
