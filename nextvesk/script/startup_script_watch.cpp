#include "nextvesk/script/startup_script_watch.h"

#include <lua.hpp>

#include <cstdio>

#ifdef _WIN32
namespace nextvesk {
StartupScriptWatch::StartupScriptWatch(lua_State*) {}
StartupScriptWatch::~StartupScriptWatch() {}
}  // namespace nextvesk
#else
namespace {
lua_State* running_startup_script = nullptr;
}  // namespace

namespace nextvesk {
StartupScriptWatch::StartupScriptWatch(lua_State* L) { running_startup_script = L; }
StartupScriptWatch::~StartupScriptWatch() { running_startup_script = nullptr; }
}  // namespace nextvesk

// "<script>:<line>" of the innermost script function the start-up script runs now; null when no
// start-up script runs. Called from the demo's timer signal while the script is stopped mid-way:
// it only reads the call records, which the interpreter keeps current at every instruction.
extern "C" __attribute__((visibility("default"))) const char* StartupScriptLineForSimulator() {
    static char text[1100];
    lua_State* L = running_startup_script;
    lua_Debug record;
    for (int level = 0; L != nullptr && lua_getstack(L, level, &record) != 0; ++level) {
        if (lua_getinfo(L, "Sl", &record) == 0 || record.currentline < 0) continue;
        std::snprintf(text, sizeof text, "%s:%d", record.source[0] == '@' ? record.source + 1 : record.short_src,
                      record.currentline);
        return text;
    }
    return nullptr;
}
#endif
