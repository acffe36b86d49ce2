#include "script_watch/script_watch.h"

#include <lua.hpp>

#ifdef _WIN32
namespace kr {
ScriptWatch::ScriptWatch(lua_State* L) : watched_(L), outer_(nullptr) {}
ScriptWatch::~ScriptWatch() {}
}  // namespace kr
#else
#include <signal.h>

#include <cstdio>

namespace {

// Called on the script's own thread at the instruction where it stopped, with "<script>:<line>".
using Stopped = void (*)(void* context, const char* line);

// The watch writes the running state on the script's thread; a stop request reads it from a
// signal handler that may interrupt the script anywhere, so each of these is one plain word.
lua_State* volatile running_script = nullptr;
Stopped volatile stopped = nullptr;
void* volatile stopped_context = nullptr;
volatile sig_atomic_t stop_asked = 0;
// The line of the script that closed its own state while it ran (os.exit(n, true) closes the state,
// then ends the process): the state is gone by the time the process ends.
char closed_at[1100];

// "<script>:<line>" of the innermost script function on the stack ("<script>" alone when the chunk
// carries no line information); null when no script function is on it. Valid until the next call.
const char* script_line(lua_State* L) {
    static char text[1100];
    lua_Debug record;
    for (int level = 0; lua_getstack(L, level, &record) != 0; ++level) {
        if (lua_getinfo(L, "Sl", &record) == 0 || record.what[0] == 'C') continue;
        const char* script = record.source[0] == '@' ? record.source + 1 : record.short_src;
        if (record.currentline < 0)
            std::snprintf(text, sizeof text, "%s", script);
        else
            std::snprintf(text, sizeof text, "%s:%d", script, record.currentline);
        return text;
    }
    return nullptr;
}

// The interpreter calls this before the next instruction once a stop was asked: here the call
// records are whole and the thread is the script's own, so the line can be read, and the caller may
// end the process as it likes. A request the script outran (it ended first) is dropped here.
void stop_here(lua_State* L, lua_Debug*) {
    lua_sethook(L, nullptr, 0, 0);
    if (stop_asked == 0) return;
    stop_asked = 0;
    if (Stopped then = stopped) then(stopped_context, script_line(L));
}

// The finalizer of a mark the watch leaves in the state: closing the state runs it while the call
// records still stand, so the running script's line is read there, and the state is forgotten.
int forget_closing_state(lua_State* L) {
    if (running_script != L) return 0;
    const char* line = script_line(L);
    std::snprintf(closed_at, sizeof closed_at, "%s", line != nullptr ? line : "");
    running_script = nullptr;
    return 0;
}

const char kClosingMark = 0;  // its address is the mark's key in the registry

void mark_for_closing(lua_State* L) {
    lua_rawgetp(L, LUA_REGISTRYINDEX, &kClosingMark);
    const bool marked = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (marked) return;
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, forget_closing_state);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    lua_rawsetp(L, LUA_REGISTRYINDEX, &kClosingMark);
}

}  // namespace

namespace kr {

ScriptWatch::ScriptWatch(lua_State* L) : watched_(L), outer_(running_script) {
    mark_for_closing(L);
    running_script = L;
}

ScriptWatch::~ScriptWatch() {
    running_script = outer_;
    // A stop asked while the script was returning found no instruction left to stop at; its hook
    // may still fire in what the state runs later, and must not stop that. The state may be closed
    // by now, so it is not touched. An outer run of the same state still takes the request.
    if (outer_ != watched_) stop_asked = 0;
}

}  // namespace kr

// Asks the running script to stop at its next instruction, where `then`(context, line) is called;
// 0 when no script runs. Only what a signal handler may do: the demo calls it from its timer.
extern "C" __attribute__((visibility("default"))) int StopScriptForSimulator(Stopped then, void* context) {
    lua_State* L = running_script;
    if (L == nullptr) return 0;
    stopped = then;
    stopped_context = context;
    stop_asked = 1;
    lua_sethook(L, stop_here, LUA_MASKCOUNT, 1);
    return 1;
}

// "<script>:<line>" the running script is at now, or null when none runs (the line a script closed
// its state at, once it did). Not for a signal handler: the demo calls it while the process ends
// through exit() (a script's os.exit).
extern "C" __attribute__((visibility("default"))) const char* ScriptLineForSimulator() {
    lua_State* L = running_script;
    if (L != nullptr) return script_line(L);
    return closed_at[0] != 0 ? closed_at : nullptr;
}
#endif
