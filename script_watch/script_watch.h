#pragma once
// The mod script that runs now (a start-up script, a generator file, a pattern generator), for the
// simulator: the demo stops a script that does not end within its time limit and names the line it
// was at, and names the line whose call ended the process (inside a coroutine, the coroutine's own
// line). Only the Linux build, which runs in the simulator, keeps it; on Windows the watch does
// nothing. vesk2 and NextVesk each build this one source against their own Lua (5.3 and 5.2).
struct lua_State;

namespace kr {

// `L` runs a mod script for the life of the object. Watches nest: when an inner script ends, the
// outer one is the running script again.
class ScriptWatch {
public:
    explicit ScriptWatch(lua_State* L);
    ~ScriptWatch();
    ScriptWatch(const ScriptWatch&) = delete;
    ScriptWatch& operator=(const ScriptWatch&) = delete;

private:
    lua_State* watched_;
    lua_State* outer_;
};

}  // namespace kr
