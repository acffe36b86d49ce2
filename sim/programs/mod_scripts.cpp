/*
 * Tracks which loaded libraries export the two simulator probes, in a fixed table that a signal
 * handler can read without locks. modules_changed rebuilds from the loader's module list each time
 * that list changes: rows of libraries that are gone lose their functions, new libraries get a row
 * appended, and the code regions are refreshed. ask_running_scripts_to_stop calls each live row's
 * stop probe with stopped_in and the row's index, and running_mod_script asks each live row for
 * its line in load order.
 */
#include "sim/programs/mod_scripts.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"
#include "sim/programs/code_regions.h"

namespace sim {

namespace {

using StopFn = int (*)(void (*then)(void* context, const char* line), void* context);
using LineFn = const char* (*)();

// One row per library that exports the probes, in the order they were loaded; a row is never
// reused, so its name stays valid for a stop asked at any moment. An unloaded library's row loses
// its functions before the library is unmapped.
struct ModScripts {
    // Written last when a row is filled, and the field by which a library is recognised across
    // module changes.
    StopFn volatile stop = nullptr;
    LineFn volatile line = nullptr;
    char name[128] = {};
};
constexpr size_t kMaxRows = 64;
ModScripts rows[kMaxRows];
std::atomic<size_t> row_count{0};
// Read when a script stops, not when it was asked, so the callback of the latest request is the
// one called.
ScriptStopped volatile pending = nullptr;

void stopped_in(void* row, const char* line) {
    // The context is the row's index, passed as a pointer by ask_running_scripts_to_stop.
    const ModScripts& m = rows[reinterpret_cast<uintptr_t>(row)];
    if (ScriptStopped then = pending) then(m.name, line != nullptr ? line : "");
}

std::string file_name_of(const std::wstring& path) {
    const std::string text = kr::platform::wide_to_utf8(path);
    const size_t cut = text.find_last_of("\\/");
    return cut == std::string::npos ? text : text.substr(cut + 1);
}

// Runs with the loader's list locked, on the loading thread.
void modules_changed() {
    struct Loaded {
        StopFn stop;
        LineFn line;
        std::string name;
    };
    std::vector<Loaded> loaded;
    for (const std::wstring& path : kr::winsim::loaded_modules()) {
        HMODULE module = GetModuleHandleW(path.c_str());
        auto stop = module ? reinterpret_cast<StopFn>(GetProcAddress(module, "StopScriptForSimulator")) : nullptr;
        auto line = module ? reinterpret_cast<LineFn>(GetProcAddress(module, "ScriptLineForSimulator")) : nullptr;
        if (stop != nullptr && line != nullptr) loaded.push_back({stop, line, file_name_of(path)});
    }
    const size_t count = row_count.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i) {
        bool still = false;
        // A library is matched by its stop function's address; a row already cleared has a null
        // stop, so a library loaded again gets a new row.
        for (const Loaded& l : loaded) still = still || l.stop == rows[i].stop;
        if (!still) {
            rows[i].stop = nullptr;
            rows[i].line = nullptr;
        }
    }
    size_t next = count;
    for (const Loaded& l : loaded) {
        bool known = false;
        for (size_t i = 0; i < next; ++i) known = known || rows[i].stop == l.stop;
        // Once 64 rows are taken, further libraries are not followed.
        if (known || next == kMaxRows) continue;
        ModScripts& row = rows[next];
        // Rows start zeroed and are never reused, so copying at most 127 bytes leaves the name
        // NUL-terminated.
        std::strncpy(row.name, l.name.c_str(), sizeof row.name - 1);
        row.line = l.line;
        row.stop = l.stop;
        // The count is published after the row's fields are written, so a reader that sees the new
        // count sees the whole row.
        row_count.store(++next, std::memory_order_release);
    }
    refresh_code_regions();
}

}  // namespace

void follow_mod_scripts() {
    kr::winsim::set_module_list_observer(modules_changed);
    modules_changed();
}

bool ask_running_scripts_to_stop(ScriptStopped stopped) {
    pending = stopped;
    bool asked = false;
    const size_t count = row_count.load(std::memory_order_acquire);
    for (size_t i = 0; i < count; ++i)
        if (StopFn stop = rows[i].stop) asked = stop(stopped_in, reinterpret_cast<void*>(static_cast<uintptr_t>(i))) != 0 || asked;
    return asked;
}

std::optional<RunningScript> running_mod_script() {
    const size_t count = row_count.load(std::memory_order_acquire);
    // The answer is the first row in load order whose probe gives a non-null line.
    for (size_t i = 0; i < count; ++i)
        if (LineFn line = rows[i].line)
            if (const char* at = line()) return RunningScript{rows[i].name, at};
    return std::nullopt;
}

std::string script_words(const std::string& module, const std::string& line) {
    return module + "'s script " + line;
}

}  // namespace sim
