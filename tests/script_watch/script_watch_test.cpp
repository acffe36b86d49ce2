// The watch over a running mod script, in the Lua of the test program's library (NextVesk's 5.2,
// vesk2's 5.3): a stop asked from a timer signal stops the script at its next instruction, on its
// own thread, naming its line; a stop asked when no script runs, or that the script outran, stops
// nothing later.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>

#include <lua.hpp>

#include <string>

#include "script_watch/script_watch.h"

extern "C" int StopScriptForSimulator(void (*then)(void* context, const char* line), void* context);

namespace {

std::string stopped_at;
int stops = 0;
lua_State* running_state = nullptr;

// Ends the session in the demo; here the script ends with an error, and the test goes on.
void stop_with_error(void* state, const char* line) {
    ++stops;
    stopped_at = line != nullptr ? line : "(none)";
    luaL_error(static_cast<lua_State*>(state), "stopped");
}

void ask_stop(int) { StopScriptForSimulator(stop_with_error, running_state); }

class ScriptWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        running_state = L;
        stopped_at.clear();
        stops = 0;
    }
    void TearDown() override { lua_close(L); }
    // Runs the chunk under a watch; the status of its protected call.
    int run(const std::string& chunk) {
        kr::ScriptWatch watch(L);
        if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "@Z:\\mods\\config\\init.lua") != LUA_OK) return -1;
        const int status = lua_pcall(L, 0, 0, 0);
        lua_settop(L, 0);
        return status;
    }
    lua_State* L = nullptr;
};

TEST_F(ScriptWatchTest, ATimerSignalStopsTheLoopAtItsLine) {
    struct sigaction sa {}, saved {};
    sa.sa_handler = ask_stop;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGALRM, &sa, &saved);
    itimerval t{};
    t.it_value.tv_usec = 50000;
    ::setitimer(ITIMER_REAL, &t, nullptr);
    const int status = run("local n = 0\n-- spins\nlocal function f() n = n + 1 end while true do f() end\n");
    ::sigaction(SIGALRM, &saved, nullptr);
    EXPECT_EQ(status, LUA_ERRRUN);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(stopped_at, "Z:\\mods\\config\\init.lua:3");
}

TEST_F(ScriptWatchTest, NoStopWithoutARunningScript) {
    EXPECT_EQ(StopScriptForSimulator(stop_with_error, L), 0);
    EXPECT_EQ(run("local n = 0\nfor i = 1, 1000 do n = n + i end\n"), LUA_OK);
    EXPECT_EQ(stops, 0);
}

// The limit's signal came after the script's last instruction, before its watch ended: the hook
// the request left in the state must not stop what the state runs next (a generator, later).
TEST_F(ScriptWatchTest, ARequestTheScriptOutranStopsNothingLater) {
    {
        kr::ScriptWatch watch(L);
        EXPECT_EQ(StopScriptForSimulator(stop_with_error, L), 1);
    }
    EXPECT_EQ(run("local n = 0\nfor i = 1, 1000 do n = n + i end\n"), LUA_OK);
    EXPECT_EQ(stops, 0) << stopped_at;
}

}  // namespace
