#pragma once
// Controls of the stand-in's windows and timers for the simulator and tests. Library code never
// includes this.
#include <cstdint>
#include <string>

#include "platform/linux/win_types.h"

namespace kr::winsim {

#define KR_WINSIM_WINDOW_API __attribute__((visibility("default")))

// A top-level window with a class and a title (narrow text, ANSI code page, as the "A" calls see it).
KR_WINSIM_WINDOW_API HWND create_window(const std::string& class_name, const std::string& title);
KR_WINSIM_WINDOW_API void destroy_window(HWND window);
// The title as the window holds it now; empty for a window that does not exist.
KR_WINSIM_WINDOW_API std::string window_text(HWND window);
// How often SetWindowTextA changed a window's text since the last reset.
KR_WINSIM_WINDOW_API int window_text_changes();

// The message loop's clock (milliseconds; GetTickCount answers it). It moves only when told.
KR_WINSIM_WINDOW_API uint32_t clock_ms();
KR_WINSIM_WINDOW_API void advance_clock(uint32_t milliseconds);
// Delivers WM_TIMER to every timer that is due, once each, as one pass of the message loop does
// (Windows coalesces a timer's missed ticks into one message). The next due time is counted from
// now. Returns the number of timer procedures called.
KR_WINSIM_WINDOW_API int fire_due_timers();
KR_WINSIM_WINDOW_API int active_timers();
// The interval of a live timer (0 when there is none with that identifier).
KR_WINSIM_WINDOW_API uint32_t timer_interval(UINT_PTR timer_id);

// No windows, no timers, clock at zero, counters cleared.
KR_WINSIM_WINDOW_API void reset_windows_and_timers();

}  // namespace kr::winsim
