// The process console: a process has at most one; AllocConsole fails while it has one. Standard
// output of the simulated process already is its console, so reopening "CONOUT$" on a stream
// keeps the stream where it is and only records the reopen.
#include <cerrno>
#include <cstring>
#include <mutex>

#include "platform/file_access.h"
#include "platform/linux/console_control.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"

namespace {

struct Console {
    std::mutex mutex;
    kr::winsim::ConsoleState state;
    bool fail_reopen = false;
};

Console& console() {
    static Console c;
    return c;
}

}  // namespace

extern "C" BOOL WINAPI AllocConsole() {
    Console& c = console();
    std::lock_guard<std::mutex> g(c.mutex);
    if (c.state.attached) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    c.state.attached = true;
    ++c.state.allocations;
    return TRUE;
}

extern "C" BOOL WINAPI SetConsoleTitleA(LPCSTR title) {
    Console& c = console();
    std::lock_guard<std::mutex> g(c.mutex);
    if (!c.state.attached) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    c.state.title = title ? title : "";
    return TRUE;
}

extern "C" errno_t freopen_s(std::FILE** stream_out, const char* path, const char* mode, std::FILE* stream) {
    if (stream_out == nullptr || path == nullptr || mode == nullptr || stream == nullptr) return EINVAL;
    *stream_out = nullptr;
    if (std::strcmp(path, "CONOUT$") == 0) {
        Console& c = console();
        std::lock_guard<std::mutex> g(c.mutex);
        if (!c.state.attached || c.fail_reopen) {
            c.fail_reopen = false;
            return ENOENT;
        }
        std::fflush(stream);
        ++c.state.reopened_outputs;
        *stream_out = stream;
        return 0;
    }
    std::wstring wide = kr::platform::ansi_to_wide(path);
    std::FILE* f = std::freopen(kr::winsim::host_path(wide).c_str(), mode, stream);
    if (f == nullptr) return errno;
    *stream_out = f;
    return 0;
}

// The pseudo handle Windows gives for the calling thread.
extern "C" HANDLE WINAPI GetCurrentThread() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-2)); }

extern "C" UINT WINAPI GetACP() { return 1252; }
extern "C" BOOL WINAPI AreFileApisANSI() { return TRUE; }

namespace kr::winsim {

ConsoleState console_state() {
    Console& c = console();
    std::lock_guard<std::mutex> g(c.mutex);
    return c.state;
}

void reset_console(bool attached) {
    Console& c = console();
    std::lock_guard<std::mutex> g(c.mutex);
    c.state = {};
    c.state.attached = attached;
    c.fail_reopen = false;
}

void fail_next_console_reopen() {
    Console& c = console();
    std::lock_guard<std::mutex> g(c.mutex);
    c.fail_reopen = true;
}

}  // namespace kr::winsim
