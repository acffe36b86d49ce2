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
// How many instructions a thread runs between two calls of the watch's hook while no stop is asked:
// often enough that a coroutine answers a stop at once, seldom enough that a script does not slow.
constexpr int kWatchCount = 1000;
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

// The watch's hook. A stop request sets it on the watched state to run before the next instruction,
// so the script stops where it is; each coroutine carries it too, as the thread that created it did
// (Lua copies a thread's hook to the threads it creates), and runs it every kWatchCount instructions,
// which is how a coroutine, where the request's hook never runs, stops. Here the call records are
// whole and the thread is the script's own, so the line can be read, and the caller may end the
// process as it likes. A request the script outran (it ended first) is dropped here.
void watch_hook(lua_State* L, lua_Debug*) {
    if (stop_asked == 0) {
        if (lua_gethookcount(L) != kWatchCount) lua_sethook(L, watch_hook, LUA_MASKCOUNT, kWatchCount);
        return;
    }
    stop_asked = 0;
    lua_sethook(L, watch_hook, LUA_MASKCOUNT, kWatchCount);
    if (Stopped then = stopped) then(stopped_context, script_line(L));
}

// `L`'s value at `index` when it is a coroutine in the middle of a run (resumed, not yet yielded,
// ended or failed) that `path` does not hold yet; null otherwise.
lua_State* running_coroutine(lua_State* L, int index, lua_State* const* path, int length) {
    lua_State* co = lua_tothread(L, index);
    lua_Debug record;
    if (co == nullptr || lua_status(co) != LUA_OK || lua_getstack(co, 0, &record) == 0) return nullptr;
    for (int i = 0; i < length; ++i)
        if (path[i] == co) return nullptr;
    return co;
}

// The coroutine that the call at `level` of `L` resumed and waits for, when that call is a C
// function: coroutine.resume holds it as its first argument, a function of coroutine.wrap as its
// upvalue. Null when the call runs no coroutine.
lua_State* resumed_by(lua_State* L, int level, lua_State* const* path, int length) {
    lua_Debug record;
    if (lua_getstack(L, level, &record) == 0 || lua_checkstack(L, 2) == 0) return nullptr;
    if (lua_getinfo(L, "Sf", &record) == 0) return nullptr;
    lua_State* found = nullptr;
    if (record.what[0] == 'C') {
        for (int n = 1; found == nullptr && lua_getupvalue(L, -1, n) != nullptr; ++n) {
            found = running_coroutine(L, -1, path, length);
            lua_pop(L, 1);
        }
        for (int n = 1; found == nullptr && lua_getlocal(L, &record, n) != nullptr; ++n) {
            found = running_coroutine(L, -1, path, length);
            lua_pop(L, 1);
        }
    }
    lua_pop(L, 1);
    return found;
}

// The thread that runs now, when `L` is the watched state's main thread: `L`, or the coroutine its
// call at `level` resumed, or the one that coroutine resumed, and so on. The running script's line is
// that thread's, not the line of the resume that waits for it. Not for a signal handler: it pushes
// values on the threads' stacks.
lua_State* running_thread(lua_State* L, int level) {
    // Lua refuses to nest C calls, and so resumes, deeper than this.
    constexpr int kDeepest = 256;
    lua_State* path[kDeepest];
    int length = 0;
    path[length++] = L;
    while (length < kDeepest) {
        lua_State* next = resumed_by(L, level, path, length);
        if (next == nullptr) break;
        path[length++] = L = next;
        level = 0;
    }
    return L;
}

// The finalizer of a mark the watch leaves in the state: closing the state runs it while the call
// records still stand, so the running script's line is read there, and the state is forgotten.
int forget_closing_state(lua_State* L) {
    if (running_script != L) return 0;
    // Level 0 is this finalizer; the script's call that closed the state is below it.
    const char* line = script_line(running_thread(L, 1));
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
    // Set before the script runs, so every coroutine it creates carries the hook; it stays, as the
    // state's coroutines keep theirs. A hook of the script's own (the debug library's) is left.
    if (lua_gethook(L) == nullptr) lua_sethook(L, watch_hook, LUA_MASKCOUNT, kWatchCount);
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
    lua_sethook(L, watch_hook, LUA_MASKCOUNT, 1);
    return 1;
}

// "<script>:<line>" the running script is at now, or null when none runs (the line a script closed
// its state at, once it did). Not for a signal handler: the demo calls it while the process ends
// through exit() (a script's os.exit).
extern "C" __attribute__((visibility("default"))) const char* ScriptLineForSimulator() {
    lua_State* L = running_script;
    if (L != nullptr) return script_line(running_thread(L, 0));
    return closed_at[0] != 0 ? closed_at : nullptr;
}
#endif
