#pragma once
// The start-up script's state while it runs, for the simulator: the demo stops a start-up that
// never ends and names the script line it was at (StartupScriptLineForSimulator). Only the Linux
// build, which runs in the simulator, keeps it; on Windows the watch does nothing.
struct lua_State;

namespace vesk2 {

class StartupScriptWatch {
public:
    explicit StartupScriptWatch(lua_State* L);
    ~StartupScriptWatch();
    StartupScriptWatch(const StartupScriptWatch&) = delete;
    StartupScriptWatch& operator=(const StartupScriptWatch&) = delete;
};

}  // namespace vesk2
