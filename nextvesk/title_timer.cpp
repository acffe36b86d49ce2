#include "nextvesk/title_timer.h"

#include "host/image.h"
#include "nextvesk/options/balance_settings.h"

namespace nextvesk {

namespace {

// The current text is read up to this many characters; only the title built from it is unbounded.
constexpr int kTitleReadLimit = 511;

std::string read_window_text(HWND window) {
    std::string text(static_cast<size_t>(kTitleReadLimit) + 1, '\0');
    int copied = GetWindowTextA(window, text.data(), kTitleReadLimit + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

}  // namespace

std::string make_window_title(const std::string& current) {
    if (!balance_settings.system_ui_window_title.empty()) return balance_settings.system_ui_window_title;
    return current + balance_settings.system_ui_window_title_append;
}

void CALLBACK title_timer_proc(HWND window, UINT, UINT_PTR timer_id, DWORD) noexcept {
    // Called from the host thread's message loop: nothing may unwind into it.
    try {
        HWND game = FindWindowA(host::kWindowClass, nullptr);
        if (game == nullptr) return;
        KillTimer(window, timer_id);
        std::string title = make_window_title(read_window_text(game));
        SetWindowTextA(game, title.c_str());
    } catch (...) {
        // Out of memory for a title: the window keeps the title it has.
    }
}

}  // namespace nextvesk
