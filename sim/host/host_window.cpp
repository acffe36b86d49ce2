/*
 * Forwards the simulator's window and message-loop helpers to the winsim layer; the game window is
 * looked up by its class name on each call.
 */
#include "sim/host/host_window.h"

#include "host/image.h"
#include "platform/linux/window_control.h"

namespace sim {

HWND create_game_window(const std::string& title) { return kr::winsim::create_window(host::kWindowClass, title); }

HWND game_window() { return FindWindowA(host::kWindowClass, nullptr); }

std::string window_title() {
    HWND w = game_window();
    return w ? kr::winsim::window_text(w) : std::string();
}

// The clock moves first, so every timer falling due within `elapsed_ms` fires in this same pass.
int pump_messages(uint32_t elapsed_ms) {
    kr::winsim::advance_clock(elapsed_ms);
    return kr::winsim::fire_due_timers();
}

int fire_due_timers() { return kr::winsim::fire_due_timers(); }

void reset_windows() { kr::winsim::reset_windows_and_timers(); }

}  // namespace sim
