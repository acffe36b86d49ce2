// The window and timer calls of the Windows layer that start-up relies on, with Windows behaviour.
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/window_control.h"
#include "platform/win.h"

namespace {

// One record per call of a timer procedure, holding the four arguments it was given, so a test can
// check which timer fired, for which window and at what simulated time.
struct Tick {
    HWND window;
    UINT message;
    UINT_PTR id;
    DWORD time;
};
// Shared by every test in this file; SetUp clears it, so each test sees only the ticks it caused
// itself.
std::vector<Tick> ticks;

void CALLBACK record_tick(HWND window, UINT message, UINT_PTR id, DWORD time) { ticks.push_back({window, message, id, time}); }

// Records the tick, then kills its own timer from inside the callback, so the simulated loop must
// cope with a timer disappearing while it is firing.
void CALLBACK kill_self(HWND window, UINT, UINT_PTR id, DWORD) {
    ticks.push_back({window, WM_TIMER, id, 0});
    KillTimer(window, id);
}

class WindowsAndTimers : public ::testing::Test {
protected:
    void SetUp() override {
        // The window list and the timer list are global to the simulation, so they are reset
        // before each test together with the recorded ticks.
        kr::winsim::reset_windows_and_timers();
        ticks.clear();
    }
};

TEST_F(WindowsAndTimers, FindWindowMatchesTheClassIgnoringCase) {
    EXPECT_EQ(FindWindowA("kr417_110a", nullptr), nullptr);
    HWND other = kr::winsim::create_window("Other", "Game");
    HWND game = kr::winsim::create_window("kr417_110a", "Game");
    EXPECT_NE(other, game);
    EXPECT_EQ(FindWindowA("kr417_110a", nullptr), game);
    EXPECT_EQ(FindWindowA("KR417_110A", nullptr), game);
    // Both windows carry the title "Game"; the expected answer is the one created first.
    EXPECT_EQ(FindWindowA(nullptr, "Game"), other);
    EXPECT_EQ(FindWindowA("kr417_110a", "Nope"), nullptr);
    kr::winsim::destroy_window(game);
    EXPECT_EQ(FindWindowA("kr417_110a", nullptr), nullptr);
}

TEST_F(WindowsAndTimers, WindowTextIsCutToTheBufferAndAlwaysTerminated) {
    HWND w = kr::winsim::create_window("c", "Hello");
    struct Case {
        int max;
        const char* text;
        int result;
    } cases[] = {{0, "", 0}, {1, "", 0}, {3, "He", 2}, {5, "Hell", 4}, {6, "Hello", 5}, {100, "Hello", 5}};
    for (const Case& c : cases) {
        char buffer[128] = "xxxxxxxx";
        int n = GetWindowTextA(w, buffer, c.max);
        EXPECT_EQ(n, c.result) << c.max;
        // With a size of 0 nothing is written, so the buffer is left unchecked.
        if (c.max > 0) {
            EXPECT_STREQ(buffer, c.text) << c.max;
        }
    }
    EXPECT_EQ(GetWindowTextLengthA(w), 5);
    EXPECT_TRUE(SetWindowTextA(w, "New title"));
    EXPECT_EQ(kr::winsim::window_text(w), "New title");
    // A handle that was never created; 1400 is the Windows error code for an invalid window
    // handle.
    HWND gone = reinterpret_cast<HWND>(0x1234);
    EXPECT_FALSE(SetWindowTextA(gone, "x"));
    EXPECT_EQ(GetLastError(), 1400u);
    EXPECT_EQ(GetWindowTextLengthA(gone), 0);
}

TEST_F(WindowsAndTimers, ThreadTimersGetNewIdentifiersAndFireFromTheLoop) {
    UINT_PTR a = SetTimer(nullptr, 0, 750, record_tick);
    UINT_PTR b = SetTimer(nullptr, 0, 100, record_tick);
    EXPECT_NE(a, 0u);
    EXPECT_NE(b, 0u);
    EXPECT_NE(a, b);
    // Naming a live thread timer resets it under the same identifier; an unknown one gets a new one.
    EXPECT_EQ(SetTimer(nullptr, a, 500, record_tick), a);
    UINT_PTR c = SetTimer(nullptr, 0xDEAD, 1000, record_tick);
    EXPECT_NE(c, 0xDEADu);
    EXPECT_EQ(kr::winsim::active_timers(), 3);

    // b runs every 100 ms, so nothing is due at 99 and only b is due at 100, reporting the clock
    // value 100 as its time.
    kr::winsim::advance_clock(99);
    EXPECT_EQ(kr::winsim::fire_due_timers(), 0);
    kr::winsim::advance_clock(1);
    EXPECT_EQ(kr::winsim::fire_due_timers(), 1);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].window, nullptr);
    EXPECT_EQ(ticks[0].message, UINT(WM_TIMER));
    EXPECT_EQ(ticks[0].id, b);
    EXPECT_EQ(ticks[0].time, 100u);
    // Missed ticks come as one message.
    kr::winsim::advance_clock(1000);
    // At 1100 ms, a (reset to 500), b and c are all due; b missed ten periods but still fires
    // once, which gives 3.
    EXPECT_EQ(kr::winsim::fire_due_timers(), 3);
    EXPECT_TRUE(KillTimer(nullptr, a));
    EXPECT_FALSE(KillTimer(nullptr, a));
    EXPECT_EQ(kr::winsim::active_timers(), 2);
}

TEST_F(WindowsAndTimers, AProcedureMayKillItsOwnTimer) {
    // A single call fires the 10 ms timer; because it kills itself, nothing is left to fire even
    // 100 ms later.
    UINT_PTR id = SetTimer(nullptr, 0, 10, kill_self);
    kr::winsim::advance_clock(10);
    EXPECT_EQ(kr::winsim::fire_due_timers(), 1);
    EXPECT_EQ(kr::winsim::active_timers(), 0);
    kr::winsim::advance_clock(100);
    EXPECT_EQ(kr::winsim::fire_due_timers(), 0);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0].id, id);
}

TEST_F(WindowsAndTimers, WindowTimersNeedALiveWindow) {
    // A window timer on a handle that was never created is refused with 0, while on a live window
    // the given identifier 5 is returned unchanged; destroying the window also removes its timer.
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x1234), 5, 10, record_tick), 0u);
    HWND w = kr::winsim::create_window("c", "t");
    EXPECT_EQ(SetTimer(w, 5, 10, record_tick), 5u);
    kr::winsim::advance_clock(10);
    EXPECT_EQ(kr::winsim::fire_due_timers(), 1);
    EXPECT_EQ(ticks.at(0).window, w);
    kr::winsim::destroy_window(w);
    EXPECT_EQ(kr::winsim::active_timers(), 0);
}

}  // namespace
