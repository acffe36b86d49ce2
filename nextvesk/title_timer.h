#pragma once
// The one-shot timer that gives the game window its title once the window exists.
#include <string>

#include "platform/win.h"

namespace nextvesk {

inline constexpr UINT kTitleTimerDelayMs = 750;

// The title the options ask for, given the window's current text: system_ui_window_title when it
// is not empty, otherwise the current text followed by system_ui_window_title_append.
std::string make_window_title(const std::string& current);

// Finds the game window by its class; while there is none the timer keeps running. Once found,
// the timer is killed and the title set: the current text is read up to 511 characters, the title
// built from it may be of any length.
void CALLBACK __attribute__((force_align_arg_pointer))
title_timer_proc(HWND window, UINT message, UINT_PTR timer_id, DWORD time) noexcept;

}  // namespace nextvesk
