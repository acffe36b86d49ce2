// Modules over dlopen, plus modules that tests register inside their own program. A module handle
// points at the stand-in's record of the module. The loader entry points begin with the Windows
// hot-patch prologue (mov edi, edi; push ebp; mov ebp, esp) so that a detour can displace them.
#include <dlfcn.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>

#include "platform/file_access.h"
#include "platform/linux/test_control.h"
#include "platform/win.h"

namespace {

// One loaded module: either a library opened with dlopen, whose host field holds its
// realpath-resolved location, or a module a test registered in-process, whose exports map answers
// GetProcAddress instead of dlsym. references counts successful loads; FreeLibrary drops the
// record only when it reaches zero.
struct Module {
    std::wstring path;  // Windows path
    std::string host;   // real path on the host ("" for in-process modules)
    void* dl = nullptr;
    std::map<std::string, void*> exports;
    // Run with DLL_PROCESS_ATTACH when the module is added and DLL_PROCESS_DETACH when it is
    // removed; for a dlopen module it is the library's DllMain symbol, or null when it has none.
    kr::winsim::DllEntry entry = nullptr;
    int references = 0;
    bool in_process = false;
    void* image = nullptr;  // an in-process module's own image: its handle is this address
};

// Entry routines and the list observer run while the lock is held, so the mutex is recursive: a
// call back into these functions from the same thread takes it again instead of deadlocking.
struct Registry {
    std::recursive_mutex mutex;
    // Each record sits behind its own unique_ptr, so a handle that is a record's address stays
    // valid while other modules come and go.
    std::list<std::unique_ptr<Module>> modules;
    // Never in the list; its address is the handle GetModuleHandle(nullptr) returns, and
    // FreeLibrary refuses it.
    Module main_program;
};

Registry& registry() {
    static Registry r;
    return r;
}

kr::winsim::ModuleListObserver& list_observer() {
    static kr::winsim::ModuleListObserver o;
    return o;
}

// Called after every insertion into or removal from the list, with the registry lock held.
void list_changed() {
    if (list_observer()) list_observer()();
}

// An in-process module with an image is known by that image address, every other module by the
// address of its record.
HMODULE handle_of(Module* m) { return reinterpret_cast<HMODULE>(m->image ? m->image : m); }

// Null maps to no module; otherwise a linear search compares each module's handle, so a handle of
// a freed module is no longer found.
Module* module_of(HMODULE h) {
    Registry& r = registry();
    if (h == nullptr) return nullptr;
    if (reinterpret_cast<Module*>(h) == &r.main_program) return &r.main_program;
    for (auto& m : r.modules)
        if (handle_of(m.get()) == h) return m.get();
    return nullptr;
}

// Cuts at the last backslash or slash: "C:\\lib/foo.dll" gives "foo.dll"; a name without either
// comes back whole.
std::wstring file_name_of(const std::wstring& path) {
    size_t cut = path.find_last_of(L"\\/");
    return cut == std::wstring::npos ? path : path.substr(cut + 1);
}

bool same_name(const std::wstring& a, const std::wstring& b) {
    return ::strcasecmp(kr::platform::wide_to_utf8(a).c_str(), kr::platform::wide_to_utf8(b).c_str()) == 0;
}

// GetModuleHandle and the loader compare base names; Windows adds ".dll" to a name without one.
std::wstring with_default_extension(std::wstring name) {
    // Only the base name decides: "foo" becomes "foo.dll", "dir.x\\foo" becomes "dir.x\\foo.dll",
    // while "foo." and "foo.bin" stay as they are.
    std::wstring base = file_name_of(name);
    if (base.find(L'.') == std::wstring::npos) name += L".dll";
    return name;
}

// With a separator in the name, dlopen modules match on their resolved host path and in-process
// ones on their full Windows path ignoring case; a bare name matches base names ignoring case. The
// first match in load order wins.
Module* find_loaded(const std::wstring& name_or_path) {
    Registry& r = registry();
    bool has_path = name_or_path.find_first_of(L"\\/") != std::wstring::npos;
    std::wstring wanted = with_default_extension(name_or_path);
    std::string wanted_host = has_path ? kr::winsim::host_path(wanted) : std::string();
    char resolved[PATH_MAX];
    // Resolving makes the comparison agree with host, which LoadLibraryExW stores from realpath;
    // when resolving fails the unresolved host path is compared.
    if (has_path && ::realpath(wanted_host.c_str(), resolved)) wanted_host = resolved;
    for (auto& m : r.modules) {
        if (has_path) {
            if (m->in_process ? same_name(m->path, wanted) : m->host == wanted_host) return m.get();
        } else if (same_name(file_name_of(m->path), wanted)) {
            return m.get();
        }
    }
    return nullptr;
}

// A module without an entry routine always attaches; otherwise the routine's FALSE means refusal.
bool attach(Module* m) {
    if (m->entry == nullptr) return true;
    return m->entry(reinterpret_cast<HINSTANCE>(handle_of(m)), DLL_PROCESS_ATTACH, nullptr) != FALSE;
}

void detach(Module* m) {
    if (m->entry) m->entry(reinterpret_cast<HINSTANCE>(handle_of(m)), DLL_PROCESS_DETACH, nullptr);
}

// Returns the characters written without the terminator. With "abc": size 4 copies "abc" and
// returns 3; size 3 copies "ab", terminates it, and returns 3 with ERROR_INSUFFICIENT_BUFFER.
template <class Char>
DWORD copy_name(const std::basic_string<Char>& text, Char* buffer, DWORD size) {
    if (buffer == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (text.size() >= size) {
        // Windows truncates, terminates, and reports the full buffer size.
        std::copy(text.begin(), text.begin() + (size - 1), buffer);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(text.size());
}

std::wstring main_program_path() {
    char buf[PATH_MAX];
    // readlink does not terminate the text, so one byte is kept free for the terminator written
    // below.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return L"Z:\\game.exe";
    buf[n] = 0;
    return kr::winsim::windows_path(buf);
}

}  // namespace

// A module already in the list only gains a reference and is not attached again. A new one is
// resolved with realpath, opened with dlopen, added to the list, and then attached.
extern "C" __attribute__((ms_hook_prologue)) HMODULE WINAPI LoadLibraryExW(LPCWSTR file_name, HANDLE, DWORD) {
    if (file_name == nullptr || *file_name == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> g(r.mutex);
    std::wstring name = with_default_extension(file_name);
    if (Module* m = find_loaded(name)) {
        ++m->references;
        return handle_of(m);
    }
    std::string host = kr::winsim::host_path(name);
    char resolved[PATH_MAX];
    // No file at the resolved path gives ERROR_MOD_NOT_FOUND before dlopen is tried.
    if (::realpath(host.c_str(), resolved) == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    void* dl = ::dlopen(resolved, RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        // The file is there: a library it needs is missing, or it is no library at all.
        const char* why = ::dlerror();
        // The loader's message is the only sign that a dependency, not the named file, could not
        // be opened.
        bool dependency_missing = why != nullptr && std::strstr(why, "cannot open shared object file") != nullptr;
        SetLastError(dependency_missing ? ERROR_MOD_NOT_FOUND : ERROR_BAD_EXE_FORMAT);
        return nullptr;
    }
    auto m = std::make_unique<Module>();
    m->host = resolved;
    m->path = kr::winsim::windows_path(resolved);
    m->dl = dl;
    m->entry = reinterpret_cast<kr::winsim::DllEntry>(::dlsym(dl, "DllMain"));
    m->references = 1;
    // Kept because m is moved into the list on the next line.
    Module* raw = m.get();
    r.modules.push_back(std::move(m));
    // The observer sees the new module before its entry routine has run.
    list_changed();
    if (!attach(raw)) {
        // Windows gives a library whose entry routine refused to attach its detach call at once,
        // then unloads it.
        detach(raw);
        r.modules.remove_if([&](const auto& p) { return p.get() == raw; });
        list_changed();
        ::dlclose(dl);
        SetLastError(ERROR_DLL_INIT_FAILED);
        return nullptr;
    }
    return handle_of(raw);
}

extern "C" __attribute__((ms_hook_prologue)) HMODULE WINAPI LoadLibraryExA(LPCSTR file_name, HANDLE file, DWORD flags) {
    // Checked here because the conversion needs a string; an empty one reaches LoadLibraryExW,
    // which refuses it.
    if (file_name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::wstring w = kr::platform::ansi_to_wide(file_name);
    return LoadLibraryExW(w.c_str(), file, flags);
}

// noinline keeps calls to these wrappers going through their own entry points rather than being
// folded into callers.
extern "C" __attribute__((ms_hook_prologue, noinline)) HMODULE WINAPI LoadLibraryW(LPCWSTR file_name) { return LoadLibraryExW(file_name, nullptr, 0); }
extern "C" __attribute__((ms_hook_prologue, noinline)) HMODULE WINAPI LoadLibraryA(LPCSTR file_name) { return LoadLibraryExA(file_name, nullptr, 0); }

// Only looks a module up and leaves its reference count alone; null stands for the main program.
extern "C" HMODULE WINAPI GetModuleHandleW(LPCWSTR module_name) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> g(r.mutex);
    if (module_name == nullptr) return handle_of(&r.main_program);
    if (Module* m = find_loaded(module_name)) return handle_of(m);
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
}

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR module_name) {
    if (module_name == nullptr) return GetModuleHandleW(nullptr);
    std::wstring w = kr::platform::ansi_to_wide(module_name);
    return GetModuleHandleW(w.c_str());
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR proc_name) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> g(r.mutex);
    Module* m = module_of(module);
    if (m == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Values below 0x10000 are ordinals rather than name pointers and are not looked up.
    if (proc_name == nullptr || reinterpret_cast<uintptr_t>(proc_name) < 0x10000) {
        SetLastError(ERROR_PROC_NOT_FOUND);  // ordinals are not used by these libraries
        return nullptr;
    }
    void* p = nullptr;
    if (m->in_process) {
        auto it = m->exports.find(proc_name);
        if (it != m->exports.end()) p = it->second;
    } else if (m->dl) {
        p = ::dlsym(m->dl, proc_name);
        // dlsym also searches the libraries this one needs; a module's exports are its own only.
        Dl_info info;
        char owner[PATH_MAX];
        if (p != nullptr && !(::dladdr(p, &info) != 0 && info.dli_fname != nullptr &&
                              ::realpath(info.dli_fname, owner) != nullptr && m->host == owner))
            p = nullptr;
    }
    if (p == nullptr) SetLastError(ERROR_PROC_NOT_FOUND);
    return reinterpret_cast<FARPROC>(p);
}

extern "C" DWORD WINAPI GetModuleFileNameW(HMODULE module, LPWSTR file_name, DWORD size) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> g(r.mutex);
    std::wstring path;
    // Null and the main program's handle both give the running executable's path from
    // /proc/self/exe.
    if (module == nullptr || reinterpret_cast<Module*>(module) == &r.main_program) {
        path = main_program_path();
    } else if (Module* m = module_of(module)) {
        path = m->path;
    } else {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    return copy_name(path, file_name, size);
}

extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR file_name, DWORD size) {
    // The wide name is fetched into a 32768-character buffer, converted to ANSI, and then copied
    // under the same truncation rules, so counts are in ANSI characters.
    std::wstring path(32768, L'\0');
    DWORD n = GetModuleFileNameW(module, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return 0;
    path.resize(n);
    return copy_name(kr::platform::wide_to_ansi(path), file_name, size);
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE module) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> g(r.mutex);
    Module* m = module_of(module);
    // The main program is never unloaded, and an unknown handle fails the same way.
    if (m == nullptr || m == &r.main_program) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    // Earlier loads still hold the module, so it stays attached and listed.
    if (--m->references > 0) return TRUE;
    detach(m);
    // Saved first because remove_if destroys the record m points at; in-process modules have none
    // and skip dlclose.
    void* dl = m->dl;
    r.modules.remove_if([&](const auto& p) { return p.get() == m; });
    list_changed();
    if (dl) ::dlclose(dl);
    return TRUE;
}

namespace kr::winsim {

// The module starts with one reference and is attached right after it is listed; its handle is its
// image address when one is given.
HMODULE register_module(InProcessModule module) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> g(r.mutex);
    auto m = std::make_unique<Module>();
    m->path = module.path;
    m->exports = std::move(module.exports);
    m->entry = module.entry;
    m->image = module.image;
    m->in_process = true;
    m->references = 1;
    Module* raw = m.get();
    r.modules.push_back(std::move(m));
    list_changed();
    attach(raw);
    return handle_of(raw);
}

void unregister_module(HMODULE module) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> g(r.mutex);
    Module* m = module_of(module);
    // Handles of dlopen modules and unknown handles are ignored; an in-process module is detached
    // and removed whatever its reference count.
    if (m == nullptr || !m->in_process) return;
    detach(m);
    r.modules.remove_if([&](const auto& p) { return p.get() == m; });
    list_changed();
}

// Windows paths of all listed modules in load order, without the main program.
std::vector<std::wstring> loaded_modules() {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> g(r.mutex);
    std::vector<std::wstring> out;
    for (auto& m : r.modules) out.push_back(m->path);
    return out;
}

// The observer runs with the registry lock held after each change to the list.
void set_module_list_observer(ModuleListObserver observer) {
    Registry& r = registry();
    std::lock_guard<std::recursive_mutex> g(r.mutex);
    list_observer() = std::move(observer);
}

}  // namespace kr::winsim
