// The watch over a running mod script, in the Lua of the test program's library (NextVesk's 5.2,
// vesk2's 5.3): a stop asked from a timer signal stops the script at its next instruction, on its
// own thread, naming its line; a stop asked when no script runs, or that the script outran, stops
// nothing later. A script inside a coroutine is named by the coroutine's own line, both when it is
// stopped and when it ends the process.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <lua.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "script_watch/script_watch.h"

extern "C" int StopScriptForSimulator(void (*then)(void* context, const char* line), void* context);
extern "C" const char* ScriptLineForSimulator();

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

// As the demo ends its session: the line goes to stderr and the process ends, here with exit code 5.
// The stop comes on the coroutine's own thread, which an error raised in the state's main thread
// must not cross.
void stop_with_exit(void*, const char* line) {
    std::fprintf(stderr, "stopped at %s\n", line != nullptr ? line : "(none)");
    ::_exit(5);
}

void say_exit_line() {
    const char* line = ScriptLineForSimulator();
    std::fprintf(stderr, "exited at %s\n", line != nullptr ? line : "(none)");
}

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

// The first alarm asks for the stop; the second, when the script did not stop, ends the process.
void ask_stop_then_give_up(int) {
    static int alarms = 0;
    if (++alarms == 1 && StopScriptForSimulator(stop_with_exit, nullptr) != 0) return;
    static const char kGaveUp[] = "the script did not stop\n";
    ::write(STDERR_FILENO, kGaveUp, sizeof kGaveUp - 1);
    ::_exit(6);
}

// start_timer(): the script arms the alarms itself, right before its loop, so that the stop cannot
// come while the script is still on its way there.
int start_timer(lua_State*) {
    struct sigaction sa {};
    sa.sa_handler = ask_stop_then_give_up;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGALRM, &sa, nullptr);
    itimerval t{};
    t.it_value.tv_usec = 50000;
    t.it_interval.tv_sec = 2;
    ::setitimer(ITIMER_REAL, &t, nullptr);
    return 0;
}

// The loop runs in a coroutine, where the stop request's hook on the watched state never runs.
TEST_F(ScriptWatchTest, ALoopInACoroutineIsStoppedAtItsOwnLine) {
    const struct {
        const char* name;
        const char* chunk;
        const char* line;
    } cases[] = {
        {"resumed", "local co = coroutine.create(function()\n  start_timer()\n  while true do end\nend)\ncoroutine.resume(co)\n", "3"},
        {"wrapped, inside a coroutine",
         "local inner = coroutine.wrap(function()\n  start_timer()\n  local n = 0\n  while true do n = n + 1 end\nend)\n"
         "local outer = coroutine.create(function() inner() end)\ncoroutine.resume(outer)\n",
         "4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                lua_register(L, "start_timer", start_timer);
                run(c.chunk);
            },
            ::testing::ExitedWithCode(5), std::string("stopped at Z:\\\\mods\\\\config\\\\init\\.lua:") + c.line + "\n");
    }
}

// os.exit inside a coroutine: the process ends (the line is read as it ends) at the coroutine's
// line, not at the resume that waits for it, whether or not os.exit closes the state first.
TEST_F(ScriptWatchTest, AnExitInACoroutineNamesItsOwnLine) {
    const struct {
        const char* name;
        const char* chunk;
        const char* line;
    } cases[] = {
        {"resumed", "local co = coroutine.create(function()\n  os.exit(3)\nend)\ncoroutine.resume(co)\n", "2"},
        {"wrapped, closing the state", "local f = coroutine.wrap(function()\n  os.exit(3, true)\nend)\nf()\n", "2"},
        {"two deep, with the waiting coroutine as an argument",
         "local outer\nouter = coroutine.create(function()\n  coroutine.wrap(function()\n    os.exit(3, outer)\n  end)()\nend)\n"
         "coroutine.resume(outer)\n",
         "4"},
        {"given a coroutine that yielded", "local co = coroutine.create(function() coroutine.yield() end)\ncoroutine.resume(co)\nos.exit(3, co)\n", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                std::atexit(say_exit_line);
                run(c.chunk);
            },
            ::testing::ExitedWithCode(3), std::string("exited at Z:\\\\mods\\\\config\\\\init\\.lua:") + c.line + "\n");
    }
}

}  // namespace
