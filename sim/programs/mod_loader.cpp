#include "sim/programs/mod_loader.h"

#include <asmjit/x86.h>

#include <cstdio>
#include <cstdlib>

#include "hook/code_writer.h"
#include "hook/stub.h"
#include "platform/file_access.h"
#include "sim/programs/windows_error_text.h"

namespace sim {

namespace {
using CheckVersionFn = bool(__cdecl*)(const uint8_t*);
using InitializeFn = bool(__cdecl*)(HMODULE);
using AtExitFn = void(__cdecl*)();
using LoaderCallFn = uint32_t(__cdecl*)(uint32_t function, uint32_t argument, uint32_t* removed);

// Code in the host process keeps its stack only 4-byte aligned, the loader's too: it calls an
// export with esp off 16, and, as a cdecl caller, takes the argument word off itself; `removed`
// tells how many bytes the export took off instead (0 for a cdecl export). A plain call on this
// thread's own stack, not the site runner's call_host: an export runs a whole library's start-up or
// shut-down (scripts, files, message boxes), not a short piece of host code, and must not run
// under the runner's trap handlers and time limit.
LoaderCallFn loader_call() {
    namespace x86 = asmjit::x86;
    static LoaderCallFn fn = [] {
        hook::Stub* stub = hook::assembly([](x86::Assembler& a) {
            a.push(x86::ebp);
            a.mov(x86::ebp, x86::esp);
            a.push(x86::ebx);
            a.and_(x86::esp, -16);
            a.sub(x86::esp, 8);
            a.push(x86::dword_ptr(x86::ebp, 12));
            a.mov(x86::ebx, x86::esp);
            a.call(x86::dword_ptr(x86::ebp, 8));
            a.mov(x86::edx, x86::esp);
            a.sub(x86::edx, x86::ebx);
            a.mov(x86::ecx, x86::dword_ptr(x86::ebp, 16));
            a.mov(x86::dword_ptr(x86::ecx), x86::edx);
            a.lea(x86::esp, x86::dword_ptr(x86::ebp, -4));
            a.pop(x86::ebx);
            a.pop(x86::ebp);
            a.ret();
        }).release();
        if (stub == nullptr) {
            std::fprintf(stderr, "sim: cannot build the loader's call\n");
            std::abort();
        }
        return reinterpret_cast<LoaderCallFn>(static_cast<uintptr_t>(stub->entry()));
    }();
    return fn;
}

// The file a load of `path` looks for: a relative path against the current directory, and
// ".dll" added to a file name without an extension, as LoadLibrary does.
std::wstring looked_for(const std::wstring& path) {
    std::wstring full = path;
    size_t name_start = full.find_last_of(L"\\/");
    if (full.find(L'.', name_start == std::wstring::npos ? 0 : name_start) == std::wstring::npos) full += L".dll";
    if (!PathIsRelativeW(full.c_str())) return full;
    if (full.rfind(L".\\", 0) == 0) full.erase(0, 2);
    wchar_t cwd[1024];
    DWORD n = GetCurrentDirectoryW(1024, cwd);
    if (n == 0 || n >= 1024) return full;
    std::wstring dir(cwd, n);
    if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
    return dir + full;
}

std::string load_error(const std::wstring& path, DWORD code) {
    std::wstring file = looked_for(path);
    std::string text = "cannot load: " + windows_error_text(code) + "; looked for " + kr::platform::wide_to_utf8(file);
    if (code == ERROR_MOD_NOT_FOUND && kr::platform::is_regular_file(file))
        text += " (the file is there: a library it needs is missing)";
    return text;
}
}  // namespace

void ModLoader::note(std::string line) {
    if (on_log) on_log(line);
    log_.push_back(std::move(line));
}

uint8_t ModLoader::call_export(Mod& mod, const void* function, uint32_t argument, const char* name) {
    uint32_t removed = 0;
    uint32_t result = loader_call()(hook::address_of(function), argument, &removed);
    if (removed != 0) {
        mod.cdecl_kept = false;
        note("  " + std::string(name) + " took " + std::to_string(removed) + " bytes off the loader's stack: not a cdecl export");
    }
    return static_cast<uint8_t>(result);
}

bool ModLoader::load(const std::wstring& windows_path) {
    std::string name = kr::platform::wide_to_utf8(windows_path);
    Mod mod;
    mod.path = windows_path;
    mod.module = LoadLibraryW(windows_path.c_str());
    if (mod.module == nullptr) {
        note("load " + name + ": " + load_error(windows_path, GetLastError()));
        return false;
    }
    auto check = reinterpret_cast<CheckVersionFn>(GetProcAddress(mod.module, "CheckVersion"));
    auto init = reinterpret_cast<InitializeFn>(GetProcAddress(mod.module, "Initialize"));
    if (check == nullptr || init == nullptr) {
        note("load " + name + ": not a mod (no CheckVersion/Initialize export)");
        FreeLibrary(mod.module);
        return false;
    }
    note("load " + name);
    mod.accepted = call_export(mod, reinterpret_cast<const void*>(check), hook::address_of(digest_.data()), "CheckVersion");
    note("  CheckVersion -> " + std::string(mod.accepted ? "true" : "false"));
    if (mod.accepted) {
        mod.initialized = call_export(mod, reinterpret_cast<const void*>(init), hook::address_of(mod.module), "Initialize");
        note("  Initialize -> " + std::string(mod.initialized ? "true" : "false"));
    }
    mods_.push_back(mod);
    return true;
}

void ModLoader::shut_down() {
    for (Mod& mod : mods_) {
        auto at_exit = reinterpret_cast<AtExitFn>(GetProcAddress(mod.module, "AtExit"));
        if (at_exit == nullptr) continue;
        call_export(mod, reinterpret_cast<const void*>(at_exit), 0, "AtExit");
        note("AtExit " + kr::platform::wide_to_utf8(mod.path));
    }
}

}  // namespace sim
