/*
 * Loads mod libraries, checks each against the loader's digest, initializes the accepted ones,
 * calls their exit hooks on shut-down and logs every step. A library is kept only when it exports
 * both CheckVersion and Initialize; otherwise it is freed again.
 */
#include "sim/mod_loader.h"

#include "platform/file_access.h"
#include "sim/windows_error_text.h"

namespace sim {

namespace {
using CheckVersionFn = bool(__cdecl*)(const uint8_t*);
using InitializeFn = bool(__cdecl*)(HMODULE);
using AtExitFn = void(__cdecl*)();

// The file a load of `path` looks for: a relative path against the current directory, and
// ".dll" added to a file name without an extension, as LoadLibrary does.
std::wstring looked_for(const std::wstring& path) {
    std::wstring full = path;
    size_t name_start = full.find_last_of(L"\\/");
    // The extension test searches only from the last separator, so "mods.v2\\a" still gets ".dll".
    if (full.find(L'.', name_start == std::wstring::npos ? 0 : name_start) == std::wstring::npos) full += L".dll";
    if (!PathIsRelativeW(full.c_str())) return full;
    // A leading ".\\" is dropped so the result reads as current directory plus name.
    if (full.rfind(L".\\", 0) == 0) full.erase(0, 2);
    wchar_t cwd[1024];
    DWORD n = GetCurrentDirectoryW(1024, cwd);
    // A failed or too-long directory query leaves the path relative.
    if (n == 0 || n >= 1024) return full;
    std::wstring dir(cwd, n);
    if (!dir.empty() && dir.back() != L'\\') dir += L'\\';
    return dir + full;
}

std::string load_error(const std::wstring& path, DWORD code) {
    std::wstring file = looked_for(path);
    std::string text = "cannot load: " + windows_error_text(code) + "; looked for " + kr::platform::wide_to_utf8(file);
    // When the file exists but the system reports a missing module, the missing piece is a
    // dependency.
    if (code == ERROR_MOD_NOT_FOUND && kr::platform::is_regular_file(file))
        text += " (the file is there: a library it needs is missing)";
    return text;
}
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
    // Initialize runs only when CheckVersion accepts the digest; a rejected mod is still kept and
    // counts as a successful load.
    mod.accepted = check(digest_.data());
    note("  CheckVersion -> " + std::string(mod.accepted ? "true" : "false"));
    if (mod.accepted) {
        mod.initialized = init(mod.module);
        note("  Initialize -> " + std::string(mod.initialized ? "true" : "false"));
    }
    mods_.push_back(mod);
    return true;
}

// AtExit is looked up in every kept mod, accepted or not; mods without the export are skipped
// silently.
void ModLoader::shut_down() {
    for (const Mod& mod : mods_) {
        auto at_exit = reinterpret_cast<AtExitFn>(GetProcAddress(mod.module, "AtExit"));
        if (at_exit == nullptr) continue;
        at_exit();
        note("AtExit " + kr::platform::wide_to_utf8(mod.path));
    }
}

}  // namespace sim
