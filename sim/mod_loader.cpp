#include "sim/mod_loader.h"

#include "platform/file_access.h"

namespace sim {

namespace {
using CheckVersionFn = bool(__cdecl*)(const uint8_t*);
using InitializeFn = bool(__cdecl*)(HMODULE);
using AtExitFn = void(__cdecl*)();
}  // namespace

void ModLoader::note(std::string line) {
    if (on_log) on_log(line);
    log_.push_back(std::move(line));
}

bool ModLoader::load(const std::wstring& windows_path) {
    std::string name = kr::platform::wide_to_utf8(windows_path);
    Mod mod;
    mod.path = windows_path;
    mod.module = LoadLibraryW(windows_path.c_str());
    if (mod.module == nullptr) {
        note("load " + name + ": cannot load (error " + std::to_string(GetLastError()) + ")");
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
    mod.accepted = check(digest_.data());
    note("  CheckVersion -> " + std::string(mod.accepted ? "true" : "false"));
    if (mod.accepted) {
        mod.initialized = init(mod.module);
        note("  Initialize -> " + std::string(mod.initialized ? "true" : "false"));
    }
    mods_.push_back(mod);
    return true;
}

void ModLoader::shut_down() {
    for (const Mod& mod : mods_) {
        auto at_exit = reinterpret_cast<AtExitFn>(GetProcAddress(mod.module, "AtExit"));
        if (at_exit == nullptr) continue;
        at_exit();
        note("AtExit " + kr::platform::wide_to_utf8(mod.path));
    }
}

}  // namespace sim
