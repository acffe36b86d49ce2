#include <unistd.h>

#include <cstdio>

#include "platform/linux/test_control.h"
#include "platform/win.h"

namespace {
thread_local DWORD last_error = 0;

kr::winsim::ExitProcessObserver& exit_observer() {
    static kr::winsim::ExitProcessObserver o;
    return o;
}
}  // namespace

extern "C" DWORD WINAPI GetLastError() { return last_error; }
extern "C" void WINAPI SetLastError(DWORD code) { last_error = code; }

extern "C" void WINAPI ExitProcess(UINT exit_code) {
    if (exit_observer()) exit_observer()(exit_code, __builtin_return_address(0));
    // Windows ends the process without running the C++ static destructors of the caller's
    // frames; what was printed must still reach the console.
    std::fflush(nullptr);
    ::_exit(static_cast<int>(exit_code));
}

namespace kr::winsim {
void set_exit_process_observer(ExitProcessObserver observer) { exit_observer() = std::move(observer); }
}  // namespace kr::winsim
