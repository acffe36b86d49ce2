/*
 * Builds a short-lived Lua state for the configuration script, loads the file from a wide path and
 * runs it. Any failure ends in a single message box. new_config_state opens only the base and
 * package libraries, installs a panic handler that throws, and registers the script functions.
 * load_config_file reads the whole file, strips a byte order mark and a leading '#' line through
 * chunk_text, and loads the rest under an '@' chunk name, so error messages show the file name.
 * run_config catches std::runtime_error from any of these steps.
 */
#include "vesk2/config/config_script.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/file_access.h"
#include "platform/win.h"
#include "script_watch/script_watch.h"
#include "vesk2/config/config_api.h"
#include "vesk2/config/path_text.h"

namespace vesk2 {

namespace {

constexpr const char* kErrorPrefix = "lua: error: ";

// Lua's default panic handler aborts the process. Throwing instead lets run_config show the error
// value and start-up go on.
int panic(lua_State* L) { throw std::runtime_error(config_error_text(L)); }

struct StateCloser {
    lua_State* L;
    ~StateCloser() {
        if (L) lua_close(L);
    }
};

// The text after the optional byte order mark and '#' line, as the file loader feeds it.
std::string chunk_text(std::string data) {
    size_t start = 0;
    if (data.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    if (start < data.size() && data[start] == '#') {
        size_t end = data.find('\n', start);
        start = end == std::string::npos ? data.size() : end + 1;
        // The skipped line still counts for line numbers, unless a precompiled chunk follows.
        if (start < data.size() && data[start] == LUA_SIGNATURE[0]) return data.substr(start);
        std::string out(1, '\n');
        out.append(data, start, std::string::npos);
        return out;
    }
    return data.substr(start);
}

}  // namespace

std::string config_error_text(lua_State* L) {
    size_t length = 0;
    const char* message = lua_tolstring(L, -1, &length);
    // lua_tolstring gives null when the error value is neither a string nor a number, for example
    // an error raised with a table.
    if (message == nullptr) return std::string(kErrorPrefix) + "An unexpected error occurred and panic has been invoked";
    return std::string(kErrorPrefix) + std::string(message, length);
}

int load_config_file(lua_State* L, const std::wstring& path) {
    std::string name = display_narrow(path);
    std::FILE* f = kr::platform::open_file(path, "rb");
    if (f == nullptr) {
        lua_pushfstring(L, "cannot open %s: %s", name.c_str(), std::strerror(errno));
        return LUA_ERRFILE;
    }
    std::string data;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) data.append(buffer, n);
    // errno is read before fclose, so a failure inside fclose cannot replace the read error.
    int read_error = std::ferror(f) ? errno : 0;
    std::fclose(f);
    if (read_error) {
        lua_pushfstring(L, "cannot read %s: %s", name.c_str(), std::strerror(read_error));
        return LUA_ERRFILE;
    }
    std::string chunk = chunk_text(std::move(data));
    std::string chunk_name = "@" + name;
    return luaL_loadbufferx(L, chunk.data(), chunk.size(), chunk_name.c_str(), "bt");
}

lua_State* new_config_state() {
    lua_State* L = luaL_newstate();
    if (L == nullptr) throw std::bad_alloc();
    StateCloser closer{L};
    lua_atpanic(L, &panic);
    luaL_requiref(L, "_G", luaopen_base, 1);
    luaL_requiref(L, LUA_LOADLIBNAME, luaopen_package, 1);
    lua_pop(L, 2);
    register_config_functions(L);
    closer.L = nullptr;
    return L;
}

void run_config(const std::wstring& path) {
    try {
        lua_State* L = new_config_state();
        // Closing runs the finalizers the script left, which are its code too.
        kr::ScriptWatch watch(L);
        StateCloser closer{L};
        int status = load_config_file(L, path);
        if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
        if (status != LUA_OK) throw std::runtime_error(config_error_text(L));
    } catch (const std::runtime_error& e) {
        // No owner window and the default caption. The message text starts with "lua: error: " for
        // script errors.
        MessageBoxA(nullptr, e.what(), nullptr, MB_OK);
    }
}

}  // namespace vesk2
