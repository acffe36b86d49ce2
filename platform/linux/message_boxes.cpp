// Message boxes return at once with IDOK; their texts are recorded for tests and the demo.
#include <condition_variable>
#include <mutex>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"

namespace {

std::mutex& lock() {
    static std::mutex m;
    return m;
}
std::condition_variable& changed() {
    static std::condition_variable cv;
    return cv;
}
std::vector<kr::winsim::MessageBoxRecord>& boxes() {
    static std::vector<kr::winsim::MessageBoxRecord> b;
    return b;
}
kr::winsim::MessageBoxObserver& observer() {
    static kr::winsim::MessageBoxObserver o;
    return o;
}

int record(std::string text, std::string caption, UINT type) {
    {
        // The observer runs under the lock, so boxes from several threads reach it in the order
        // they were recorded and never interleaved.
        std::lock_guard<std::mutex> g(lock());
        boxes().push_back({std::move(text), std::move(caption), type});
        if (observer()) observer()(boxes().back());
    }
    changed().notify_all();
    return IDOK;
}

}  // namespace

extern "C" int WINAPI MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
    // Stored as UTF-8 so that tests compare readable text whatever the code page did.
    return record(kr::platform::wide_to_utf8(kr::platform::ansi_to_wide(text ? text : "")),
                  kr::platform::wide_to_utf8(kr::platform::ansi_to_wide(caption ? caption : "Error")), type);
}

extern "C" int WINAPI MessageBoxW(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    return record(kr::platform::wide_to_utf8(text ? text : L""), kr::platform::wide_to_utf8(caption ? caption : L"Error"),
                  type);
}

namespace kr::winsim {

std::vector<MessageBoxRecord> message_boxes() {
    std::lock_guard<std::mutex> g(lock());
    return boxes();
}

void clear_message_boxes() {
    std::lock_guard<std::mutex> g(lock());
    boxes().clear();
}

void set_message_box_observer(MessageBoxObserver o) {
    std::lock_guard<std::mutex> g(lock());
    observer() = std::move(o);
}

bool wait_for_message_boxes(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> g(lock());
    return changed().wait_for(g, timeout, [&] { return boxes().size() >= count; });
}

}  // namespace kr::winsim
