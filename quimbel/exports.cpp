// The exports the character framework calls, and the library entry that builds the trampolines.
#include <cstdio>
#include <string>
#include <vector>

#include "host/quimbel_sites.h"
#include "platform/export.h"
#include "platform/file_access.h"
#include "platform/win.h"
#include "quimbel/character.h"
#include "quimbel/fragment_file.h"

namespace {

// The fragment file lies beside the module.
std::wstring fragment_path(HINSTANCE module) {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        DWORD n = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (n == 0) return L".\\" + kr::platform::ansi_to_wide(quimbel::kFragmentFileName);
        if (n < name.size()) break;
        name.resize(name.size() * 2);
    }
    std::wstring path(name.data());
    size_t slash = path.find_last_of(L"\\/");
    path = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
    return path + kr::platform::ansi_to_wide(quimbel::kFragmentFileName);
}

}  // namespace

// The entry routine is one of the exports the framework's contract lists, under its stdcall name.
#ifdef _WIN32
#define QUIMBEL_DLL_ENTRY extern "C" __declspec(dllexport) BOOL WINAPI
#else
#define QUIMBEL_DLL_ENTRY KR_DLL_ENTRY
#endif

QUIMBEL_DLL_ENTRY HOST_ENTRY DllMain(HINSTANCE module, DWORD reason, LPVOID) noexcept {
    std::printf("Quimbel::DllMain(%lu)\n", static_cast<unsigned long>(reason));
    std::fflush(stdout);
    if (reason == DLL_PROCESS_ATTACH) {
        std::wstring path;
        try {
            path = fragment_path(module);
        } catch (...) {
            // No memory for a path: the file cannot be read either.
        }
        quimbel::attach_module(path);
    }
    if (reason == DLL_PROCESS_DETACH) quimbel::detach_module();
    return TRUE;
}

KR_EXPORT HOST_ENTRY void* __cdecl buildCharacter(const void* record) noexcept {
    std::printf("Quimbel::buildCharacter()\n");
    std::fflush(stdout);
    return quimbel::build_character(record);
}

KR_EXPORT HOST_ENTRY int __cdecl getCharacterSize() noexcept {
    std::printf("Quimbel::getCharacterSize()\n");
    std::fflush(stdout);
    return static_cast<int>(host::zandu::kPlayerSize);
}

KR_EXPORT HOST_ENTRY int __cdecl getObjectSize() noexcept {
    std::printf("Quimbel::getObjectSize()\n");
    std::fflush(stdout);
    return static_cast<int>(host::zandu::kObjectSize);
}
