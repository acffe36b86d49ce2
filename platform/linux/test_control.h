#pragma once
// Controls and records of the Windows stand-in that tests and the simulator use. Not part of the
// Windows surface: library code never includes this.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/linux/win_types.h"

namespace kr::winsim {

#define KR_WINSIM_API __attribute__((visibility("default")))

// --- memory -------------------------------------------------------------------------------
// Decides whether a VirtualProtect call fails (true = fail with ERROR_ACCESS_DENIED). Cleared by
// passing an empty function.
using ProtectFailure = std::function<bool(const void* address, SIZE_T size, DWORD new_protect)>;
KR_WINSIM_API void set_virtual_protect_failure(ProtectFailure rule);
// Makes the n-th VirtualProtect call from now fail (1 = the next one).
KR_WINSIM_API void fail_nth_virtual_protect(int n);
KR_WINSIM_API int virtual_protect_calls();
KR_WINSIM_API int flush_instruction_cache_calls();
KR_WINSIM_API void reset_counters();
// The protection the stand-in records for one page (0 when unmapped).
KR_WINSIM_API DWORD page_protection(const void* address);

// --- message boxes ------------------------------------------------------------------------
struct MessageBoxRecord {
    std::string text;
    std::string caption;
    UINT type = 0;
};
KR_WINSIM_API std::vector<MessageBoxRecord> message_boxes();
KR_WINSIM_API void clear_message_boxes();
// Waits until at least `count` boxes were shown (boxes may come from other threads).
KR_WINSIM_API bool wait_for_message_boxes(size_t count, std::chrono::milliseconds timeout);
// Called the moment a box is shown, on the thread that shows it, after the box is recorded; boxes
// reach it one at a time, in the order they were recorded. An empty function removes it.
using MessageBoxObserver = std::function<void(const MessageBoxRecord&)>;
KR_WINSIM_API void set_message_box_observer(MessageBoxObserver observer);

// --- process ------------------------------------------------------------------------------
// Called by ExitProcess on the calling thread just before the process ends, with the exit code
// and the address ExitProcess was called from (inside the module that ended the process).
using ExitProcessObserver = std::function<void(UINT exit_code, const void* caller)>;
KR_WINSIM_API void set_exit_process_observer(ExitProcessObserver observer);

// --- modules ------------------------------------------------------------------------------
// A module that lives inside the test program: LoadLibrary of its path or name returns it,
// GetProcAddress finds the given exports, and its entry routine sees attach and detach.
using DllEntry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
struct InProcessModule {
    std::wstring path;  // Windows path, e.g. L"Z:\\game\\mods\\Fake.dll"
    std::map<std::string, void*> exports;
    DllEntry entry = nullptr;
    // The module's own mapped image, when it has one: its handle is then this address, as a
    // Windows module handle is its load address. Without one the handle is the stand-in's own.
    void* image = nullptr;
};
KR_WINSIM_API HMODULE register_module(InProcessModule module);
KR_WINSIM_API void unregister_module(HMODULE module);
// Every module currently loaded, by Windows path.
KR_WINSIM_API std::vector<std::wstring> loaded_modules();
// Called on the loading thread, with the module list locked, whenever that list changed: after a
// library was mapped (before its entry routine runs) and before one is unmapped. An empty function
// removes it.
using ModuleListObserver = std::function<void()>;
KR_WINSIM_API void set_module_list_observer(ModuleListObserver observer);

// --- paths --------------------------------------------------------------------------------
// Maps a Windows path (drive letters name the root folder, '\' separates) to the host path that
// is opened, matching each component case-insensitively when the exact name does not exist.
KR_WINSIM_API std::string host_path(const std::wstring& windows_path);
// The Windows form of a host path ("/a/b" -> "Z:\a\b").
KR_WINSIM_API std::wstring windows_path(const std::string& host_path);
// Text of the host system (a file name, a line a mod printed) as UTF-8: what is well-formed UTF-8
// stays, and every other byte is read in the ANSI code page, as a name a Windows program wrote in
// Windows-1252 ("Zo\xEB" -> "Zoë"; an overlong "\xC0\xAF" -> "À¯", never "/").
KR_WINSIM_API std::string readable_text(const std::string& bytes);

}  // namespace kr::winsim
