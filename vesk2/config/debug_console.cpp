#include "vesk2/config/debug_console.h"

#include <cstdarg>
#include <cstdio>

#include "platform/win.h"

namespace vesk2 {

bool debug_mode = false;

void set_debug_mode(bool on) {
    debug_mode = on;
    if (!on) return;
    // A process that already has a console (a second call included) keeps it as it is.
    if (!AllocConsole()) return;
    std::FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stdout) == 0) SetConsoleTitleA("VESK2");
}

namespace {
void print(const char* format, va_list args) {
    std::vprintf(format, args);
    std::fflush(stdout);
}
}  // namespace

void debug_print(const char* format, ...) {
    if (!debug_mode) return;
    va_list args;
    va_start(args, format);
    print(format, args);
    va_end(args);
}

void console_print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    print(format, args);
    va_end(args);
}

}  // namespace vesk2
