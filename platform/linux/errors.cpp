#include <unistd.h>

#include <cstdio>

#include "platform/win.h"

namespace {
thread_local DWORD last_error = 0;
}

extern "C" DWORD WINAPI GetLastError() { return last_error; }
extern "C" void WINAPI SetLastError(DWORD code) { last_error = code; }

extern "C" void WINAPI ExitProcess(UINT exit_code) {
    // Windows ends the process without running the C++ static destructors of the caller's
    // frames; what was printed must still reach the console.
    std::fflush(nullptr);
    ::_exit(static_cast<int>(exit_code));
}
