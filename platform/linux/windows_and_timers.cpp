// Top-level windows (a class, a title) and thread timers, with Windows behaviour. Timers fire only
// when the simulator runs a pass of the message loop, on the thread that runs it, as WM_TIMER does.
#include <strings.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/linux/window_control.h"
#include "platform/win.h"

namespace {

constexpr DWORD kErrorInvalidWindowHandle = 1400;  // ERROR_INVALID_WINDOW_HANDLE
// SetTimer clamps every interval into this range. For example, 0 or 5 becomes 10.
constexpr UINT kMinimumElapse = 10;                // USER_TIMER_MINIMUM
constexpr UINT kMaximumElapse = 0x7FFFFFFF;        // USER_TIMER_MAXIMUM

struct Window {
    uintptr_t handle;
    std::string class_name;
    std::string text;
};

// `due` is an absolute time on the 64-bit clock in State. It never wraps, unlike the 32-bit value
// GetTickCount returns.
struct Timer {
    HWND window;
    UINT_PTR id;
    UINT elapse;
    TIMERPROC procedure;
    uint64_t due;
};

// Every entry point below holds `mutex` while it reads or writes these fields.
struct State {
    std::recursive_mutex mutex;
    std::vector<Window> windows;  // creation order
    // Window handles start here and step by 0x10, so none is ever null. reset_windows_and_timers
    // leaves this counter and `next_thread_timer` as they are, so handles and identifiers stay
    // unique across resets.
    uintptr_t next_window = 0x000A0010;
    std::vector<Timer> timers;
    // Pre-incremented before use, so the first thread timer gets 0x7FF1.
    UINT_PTR next_thread_timer = 0x7FF0;
    uint64_t now = 0;
    int text_changes = 0;
};

State& state() {
    static State s;
    return s;
}

// Linear search by handle. A null handle matches no window, because no window is ever given handle
// 0.
Window* find(HWND h) {
    for (auto& w : state().windows)
        if (w.handle == reinterpret_cast<uintptr_t>(h)) return &w;
    return nullptr;
}

// Timers are keyed by the (window, identifier) pair. Thread timers have a null window.
Timer* find_timer(HWND window, UINT_PTR id) {
    for (auto& t : state().timers)
        if (t.window == window && t.id == id) return &t;
    return nullptr;
}

}  // namespace

extern "C" UINT_PTR WINAPI SetTimer(HWND window, UINT_PTR timer_id, UINT elapse, TIMERPROC procedure) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // A null window means a thread timer. Any other handle must name a live window.
    if (window != nullptr && find(window) == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    elapse = std::clamp(elapse, kMinimumElapse, kMaximumElapse);
    UINT_PTR id = timer_id;
    if (window == nullptr) {
        // A thread timer keeps its identifier only when the caller names a live one; otherwise the
        // system chooses a new one.
        if (timer_id == 0 || find_timer(nullptr, timer_id) == nullptr) {
            do {
                id = ++s.next_thread_timer;
            } while (id == 0 || find_timer(nullptr, id) != nullptr);
        }
    }
    // Setting an existing timer again replaces its interval and procedure, and counts its next due
    // time from now.
    if (Timer* t = find_timer(window, id)) {
        t->elapse = elapse;
        t->procedure = procedure;
        t->due = s.now + elapse;
    } else {
        s.timers.push_back({window, id, elapse, procedure, s.now + elapse});
    }
    // A window timer keeps the identifier it was given, even 0. The return is 1 in that case so
    // that success is never 0.
    return window == nullptr ? id : (id == 0 ? 1 : id);
}

extern "C" BOOL WINAPI KillTimer(HWND window, UINT_PTR timer_id) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // The match must be exact: a thread timer is killed only with a null window.
    auto it = std::find_if(s.timers.begin(), s.timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == timer_id; });
    if (it == s.timers.end()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    s.timers.erase(it);
    return TRUE;
}

extern "C" HWND WINAPI FindWindowA(LPCSTR class_name, LPCSTR window_name) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    for (const auto& w : s.windows) {
        // A null criterion matches any window. The comparison ignores ASCII case, and the first
        // match in creation order is returned.
        if (class_name != nullptr && ::strcasecmp(w.class_name.c_str(), class_name) != 0) continue;
        if (window_name != nullptr && ::strcasecmp(w.text.c_str(), window_name) != 0) continue;
        return reinterpret_cast<HWND>(w.handle);
    }
    return nullptr;
}

extern "C" int WINAPI GetWindowTextLengthA(HWND window) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    Window* w = find(window);
    if (w == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    // The length excludes the terminating NUL.
    return static_cast<int>(w->text.size());
}

extern "C" int WINAPI GetWindowTextA(HWND window, LPSTR text, int max_count) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // Returns without touching the buffer or the last error.
    if (text == nullptr || max_count <= 0) return 0;
    Window* w = find(window);
    if (w == nullptr) {
        text[0] = 0;
        SetLastError(kErrorInvalidWindowHandle);
        return 0;
    }
    // Cut to the buffer, always terminated; the result counts the characters copied.
    size_t n = std::min(w->text.size(), static_cast<size_t>(max_count - 1));
    std::copy(w->text.begin(), w->text.begin() + static_cast<std::ptrdiff_t>(n), text);
    text[n] = 0;
    return static_cast<int>(n);
}

extern "C" BOOL WINAPI SetWindowTextA(HWND window, LPCSTR text) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    Window* w = find(window);
    if (w == nullptr) {
        SetLastError(kErrorInvalidWindowHandle);
        return FALSE;
    }
    // A null text becomes an empty title and still counts as a change.
    w->text = text ? text : "";
    ++s.text_changes;
    return TRUE;
}

extern "C" DWORD WINAPI GetTickCount() {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // Truncated to 32 bits, so the value wraps after 2^32 ms as on Windows.
    return static_cast<DWORD>(s.now);
}

namespace kr::winsim {

// The handle is taken before the counter advances.
HWND create_window(const std::string& class_name, const std::string& title) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    uintptr_t handle = s.next_window;
    s.next_window += 0x10;
    s.windows.push_back({handle, class_name, title});
    return reinterpret_cast<HWND>(handle);
}

void destroy_window(HWND window) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    // A window's timers go with it.
    s.timers.erase(std::remove_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.window == window; }),
                   s.timers.end());
    s.windows.erase(std::remove_if(s.windows.begin(), s.windows.end(),
                                   [&](const Window& w) { return w.handle == reinterpret_cast<uintptr_t>(window); }),
                    s.windows.end());
}

std::string window_text(HWND window) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    Window* w = find(window);
    return w ? w->text : std::string();
}

int window_text_changes() {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    return s.text_changes;
}

uint32_t clock_ms() { return GetTickCount(); }

// Moving the clock fires nothing. Timers run only when fire_due_timers is called.
void advance_clock(uint32_t milliseconds) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    s.now += milliseconds;
}

// Due timers are snapshotted under the lock. Each one is then checked again and its procedure is
// called with the mutex released. A timer set during the pass waits for the next pass. For
// example, with interval 10, due at 10 and the clock advanced to 35, the timer fires once and
// becomes due at 45.
int fire_due_timers() {
    State& s = state();
    std::vector<std::pair<HWND, UINT_PTR>> due;
    {
        std::lock_guard<std::recursive_mutex> g(s.mutex);
        for (const auto& t : s.timers)
            if (t.due <= s.now) due.emplace_back(t.window, t.id);
    }
    int fired = 0;
    for (const auto& [window, id] : due) {
        TIMERPROC procedure = nullptr;
        DWORD time = 0;
        {
            std::lock_guard<std::recursive_mutex> g(s.mutex);
            // An earlier procedure of this pass may have killed or reset this timer.
            Timer* t = find_timer(window, id);
            // A timer reset by an earlier procedure in this pass is now due in the future and is
            // skipped.
            if (t == nullptr || t->due > s.now) continue;
            t->due = s.now + t->elapse;
            procedure = t->procedure;
            time = static_cast<DWORD>(s.now);
        }
        // Without a procedure the message goes to the window's own procedure, which the stand-in
        // windows do not have.
        if (procedure == nullptr) continue;
        procedure(window, WM_TIMER, id, time);
        ++fired;
    }
    return fired;
}

int active_timers() {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    return static_cast<int>(s.timers.size());
}

// Matches on the identifier alone and returns the first timer found in creation order, whatever
// its window.
uint32_t timer_interval(UINT_PTR timer_id) {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    for (const auto& t : s.timers)
        if (t.id == timer_id) return t.elapse;
    return 0;
}

// The window and timer counters are not reset.
void reset_windows_and_timers() {
    State& s = state();
    std::lock_guard<std::recursive_mutex> g(s.mutex);
    s.windows.clear();
    s.timers.clear();
    s.now = 0;
    s.text_changes = 0;
}

}  // namespace kr::winsim
