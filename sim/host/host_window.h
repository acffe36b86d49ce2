#pragma once
// The game's main window and its message loop, as far as the libraries see them: a window of
// the host's class whose title they read and set, and the timers that the loop fires.
#include <cstdint>
#include <string>

#include "platform/win.h"

namespace sim {

// Creates the game window (class "kr417_110a") with a title, as the game does some time after
// its start-up code ran.
HWND create_game_window(const std::string& title);
// The game window, or null while there is none.
HWND game_window();
// Its title now; empty while there is no game window.
std::string window_title();
// One pass of the message loop after `elapsed_ms` of time: every timer due by then fires once.
// Returns the number of timer procedures called.
int pump_messages(uint32_t elapsed_ms);
// One pass of the message loop without moving the clock.
int fire_due_timers();
// No windows and no timers; the loop's clock back at zero.
void reset_windows();

}  // namespace sim
