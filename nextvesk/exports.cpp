// The exports the mod loader and vesk2 call, and the library's entry routine.
#include <cstdint>
#include <cstring>
#include <exception>

#include "host/digest.h"
#include "host/routines.h"
#include "nextvesk/script/lua_environment.h"
#include "nextvesk/script/pattern_generators.h"
#include "nextvesk/script/pattern_lua.h"
#include "nextvesk/startup.h"
#include "platform/export.h"

// A loader that passes no digest gets the same answer as for a wrong one. The mod loader's calls keep
// the stack only 4-byte aligned, so the two exports it calls realign it for their own code.
KR_EXPORT HOST_ENTRY bool __cdecl CheckVersion(const uint8_t* digest) {
    if (digest != nullptr && std::memcmp(digest, host::kExpectedDigest.data(), host::kExpectedDigest.size()) == 0)
        return true;
    MessageBoxA(nullptr, "Incorrect game version", "NextVesk", MB_ICONERROR);
    return false;
}

// Only the first argument is read; vesk2 passes the handle twice.
KR_EXPORT HOST_ENTRY bool __cdecl Initialize(HMODULE module, HMODULE) {
    // No error goes back to the caller: a failure that is not the script's own ends the process
    // the way a script error does.
    try {
        nextvesk::initialize_module(module);
    } catch (const std::exception& e) {
        nextvesk::fatal_script_error(e.what());
    } catch (...) {
        nextvesk::fatal_script_error("unknown error during start-up");
    }
    return true;
}

// vesk2 calls this once for every added character that has a generator file, after start-up.
KR_EXPORT void __cdecl register_pattern_generator_with_id(const char* name, int32_t id, const char* lua_path) {
    try {
        nextvesk::register_generator_file(name, id, lua_path);
    } catch (const std::exception& e) {
        nextvesk::fatal_script_error(e.what());
    } catch (...) {
        nextvesk::fatal_script_error("unknown error while registering a pattern generator");
    }
}

KR_DLL_ENTRY DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
